// SPDX-License-Identifier: MIT
// The package's types for `import`: those of index.d.cts, and the default
// export, the package object itself.
import * as valdrin from './index.cjs';

export * from './index.cjs';
export default valdrin;
