# SPDX-License-Identifier: MIT
"""What a type checker must accept of the package's types (the lint stage
runs mypy --strict over the package and this file; it is never run)."""

import datetime as dt
from typing import List, Tuple, Union

import valdrin


def statuses(code: str) -> Tuple[valdrin.Status, valdrin.Diagnosis]:
    try:
        valdrin.decrypt(code)
    except valdrin.CodeError as e:
        status: valdrin.Status = e.status
        diagnosis: valdrin.Diagnosis = e.diagnosis  # a rejected code always has one
        return status, diagnosis
    except valdrin.ValdrinError as e:
        other: valdrin.Status = e.status
        return other, valdrin.check(code)
    return valdrin.Status.OK, valdrin.check(code)


def batch(codes: List[str]) -> List[str]:
    results: List[Union[str, ValueError]] = valdrin.decrypt_many(codes)
    return [r for r in results if isinstance(r, str)]


def times(text: str) -> Tuple[dt.datetime, valdrin.Reading]:
    _, when = valdrin.encrypt_from(text, dt.datetime(2024, 5, 17, tzinfo=dt.timezone.utc))
    _, reading = valdrin.encrypt_from(text, valdrin.Reading(2024, 5, 17, 0, 0, 0, 0))
    return when, reading
