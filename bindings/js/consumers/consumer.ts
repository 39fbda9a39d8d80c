// SPDX-License-Identifier: MIT
// One TypeScript program, compiled in each module system (pack_test.sh):
// the declarations type-check it and the output runs.
import { Status, ValdrinError, check, decrypt, encrypt, inspect, readings, version, wasmBuild } from 'valdrin';
import type { Diagnosis, ErrorStatus, Field, StatusValue } from 'valdrin';

function expect(ok: boolean, what: string): void {
  if (!ok) throw new Error(`consumer.ts: ${what}`);
}

// Every status has a name here; a value the union lacks would not compile.
function statusName(s: StatusValue): string {
  switch (s) {
    case Status.OK: return 'OK';
    case Status.E_NULL: return 'E_NULL';
    case Status.E_TEXT_LENGTH: return 'E_TEXT_LENGTH';
    case Status.E_BUFFER: return 'E_BUFFER';
    case Status.E_CODE_LENGTH: return 'E_CODE_LENGTH';
    case Status.E_SYMBOL: return 'E_SYMBOL';
    case Status.E_HEADER: return 'E_HEADER';
    case Status.E_BODY: return 'E_BODY';
    case Status.E_CLOCK: return 'E_CLOCK';
    case Status.E_NOT_CARRIED: return 'E_NOT_CARRIED';
    default: {
      const none: never = s;
      return none;
    }
  }
}
// @ts-expect-error a status is one of the status values, not any number
const notAStatus: StatusValue = 7;
void notAStatus;

const id = 'ACPI\\PNP0A08\\0';
const at = new Date('2024-05-17T13:45:31.000Z');
const code: string = encrypt(id, { at });
expect(decrypt(code) === id, 'round trip');
const d: Diagnosis = check(code.slice(0, 40));
const field: Field | null = d.field;
expect(statusName(d.status) === 'E_CODE_LENGTH' && field === 'body', `check gave ${statusName(d.status)}`);
const header = inspect(code);
const again: Date[] = readings({ key: header.key, multiplier: header.multiplier, addend: header.addend });
expect(again.length === header.readings.length, 'readings');
try {
  decrypt('nonsense');
  expect(false, 'no error');
} catch (e) {
  expect(e instanceof ValdrinError, 'a ValdrinError');
  const status: ErrorStatus = (e as ValdrinError).status;
  expect(status === Status.E_CODE_LENGTH, 'its status');
}
const build: 'simd' | 'portable' = wasmBuild;
console.log(`valdrin ${version} (${build}) from TypeScript: ${id} -> ${code}`);
