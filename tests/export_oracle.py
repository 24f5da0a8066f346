#!/usr/bin/python3
"""Reads an iCalendar file written by yestral-export with python3-icalendar,
expands every event's rule with python3-dateutil, and prints what falls on
each date of a leap year (2024) as lines "MM-DD KIND SUMMARY", KIND being B
for a birthday and S for any other event, in date order and, within a date,
in file order. Fails when the file does not parse or breaks a promise of the
exporter: every event an all-day event with one yearly rule and a unique UID,
29 February only in leap years, every other date in every year."""

import datetime
import sys

import icalendar
from dateutil import rrule


def fail(message):
    sys.exit("export_oracle: " + message)


def main():
    with open(sys.argv[1], "rb") as file:
        raw = file.read()
    for line in raw.split(b"\r\n")[:-1]:
        if len(line) > 75 or b"\n" in line or b"\r" in line:
            fail("a line longer than 75 bytes or not ended by CR LF: %r" % line)
    calendar = icalendar.Calendar.from_ical(raw)
    first, last = datetime.datetime(2000, 1, 1), datetime.datetime(2031, 12, 31)
    leap, common = 2024, 2023
    uids = set()
    shown = []  # (month, day, order, kind, summary)
    for order, event in enumerate(calendar.walk("VEVENT")):
        uid = str(event["UID"])
        if uid in uids:
            fail("two events with the UID " + uid)
        uids.add(uid)
        start = event.decoded("DTSTART")
        if isinstance(start, datetime.datetime) or event["DTSTART"].params.get("VALUE") != "DATE":
            fail("not an all-day event: " + uid)
        rules = event.get("RRULE")
        if rules is None or isinstance(rules, list):
            fail("not one rule: " + uid)
        rule = rrule.rrulestr(rules.to_ical().decode(), dtstart=datetime.datetime.combine(start, datetime.time()))
        dates = rule.between(first, last, inc=True)
        years = {date.year for date in dates}
        if (start.month, start.day) == (2, 29):
            if years != {year for year in range(2000, 2032) if year % 4 == 0}:
                fail("29 February not in every leap year and only there: " + uid)
        elif years != set(range(2000, 2032)):
            fail("not every year: " + uid)
        if {(date.month, date.day) for date in dates} != {(start.month, start.day)}:
            fail("on another date than its start: " + uid)
        categories = event.get("CATEGORIES")
        names = []
        for item in categories if isinstance(categories, list) else [categories] if categories is not None else []:
            names += [str(name).upper() for name in item.cats]
        kind = "B" if "BIRTHDAY" in names else "S"
        for date in rule.between(datetime.datetime(leap, 1, 1), datetime.datetime(leap, 12, 31), inc=True):
            shown.append((date.month, date.day, order, kind, str(event["SUMMARY"])))
        if (start.month, start.day) != (2, 29) and len(rule.between(
                datetime.datetime(common, 1, 1), datetime.datetime(common, 12, 31), inc=True)) != 1:
            fail("not once in a common year: " + uid)
    shown.sort()
    out = sys.stdout.buffer
    for month, day, _, kind, summary in shown:
        out.write(("%02d-%02d %s %s\n" % (month, day, kind, summary)).encode("utf-8"))


main()
