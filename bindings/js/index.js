// SPDX-License-Identifier: MIT
// The package as an ES module: the CommonJS implementation (index.cjs),
// re-exported, so that `import` and `require` in one program share one
// module instance, its errors and its memory.
import valdrin from './index.cjs';

export const {
  Status,
  ValdrinError,
  strerror,
  encrypt,
  decrypt,
  decryptBytes,
  inspect,
  readings,
  check,
  explain,
  decode,
  suspect,
  suggest,
  likely,
  parseTime,
  formatTime,
  version,
  wasmBuild,
} = valdrin;
export default valdrin;
