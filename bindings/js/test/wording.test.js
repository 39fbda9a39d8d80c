// SPDX-License-Identifier: MIT
// The shared wording table through the package: every front end shows the
// library's sentence, here as explain gives it, as the message of the error
// a rejected code throws, and as the reason a decoded text is suspect.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ValdrinError, check, decode, explain } from '../index.js';
import { latin1, unescape, wording } from './vectors.js';

test('the wording table: one sentence per fault, the same from every call', {
  skip: wording === null && 'this tree has no tests/wording.txt',
}, () => {
  assert.ok(wording.explain.length > 0, 'no explain rows for this build');
  for (const { line, fields: [codeField, sentenceField] } of wording.explain) {
    const code = latin1(unescape(codeField));
    const sentence = latin1(unescape(sentenceField));
    assert.equal(explain(code), sentence, `wording.txt:${line}`);
    if (check(code).status < 0) {
      assert.throws(() => decode(code), (e) => e instanceof ValdrinError && e.message === sentence, `wording.txt:${line}`);
    } else {
      const { suspect } = decode(code);
      assert.equal(suspect === null ? '' : suspect.message, sentence, `wording.txt:${line}`);
    }
  }
});
