// SPDX-License-Identifier: MIT
// The package as an ES module: the CommonJS implementation (index.cjs),
// re-exported, so that `import` and `require` in one program share one
// module instance, its errors and its memory. Its names are those of
// index.cjs's module.exports, which Node and bundlers read from that object
// literal: the list is written there alone.
import valdrin from './index.cjs';

export * from './index.cjs';
export default valdrin;
