#!/usr/bin/python3
"""What the day files should hold of an iCalendar file, worked out with
python3-icalendar (the parse, the VTIMEZONEs) and python3-dateutil (the
rules), independently of yestral-import.

    icalendar_oracle.py FILE FIRST_YEAR ZONE [--birthdays]

Every event is expanded as a calendar program shows it: DTSTART, its RRULEs
and RDATEs, less its EXDATEs; a VEVENT with the same UID and a RECURRENCE-ID
stands in for the occurrence it names (moved, retitled, or cancelled); an
event with STATUS:CANCELLED shows nowhere. Times with a zone (UTC, or a TZID:
the file's VTIMEZONE or else the zone database's) are shown on their date in
ZONE; all-day dates and floating times on the date as written. An event is
held on a month and day when it falls there in every year from FIRST_YEAR to
ten years after it (29 February: in every leap year among them).

Prints one line "R MM-DD KIND TEXT" for each date and text held (KIND B for a
birthday: --birthdays, or CATEGORIES holding BIRTHDAY; S otherwise; a
birthday titled "NAME's Birthday" as NAME, with the year of birth), sorted,
then "N SUMMARY" for each event some of whose occurrences in those years are
not held, or which is cancelled or is held nowhere."""

import datetime
import re
import sys

import icalendar
from dateutil import rrule, tz

YEARS_AHEAD = 10


def is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


class Zones:
    """The zones of an event's times. Rules are expanded in the wall-clock
    time of DTSTART's zone and each occurrence put in that zone afterwards,
    so that daylight saving time moves no occurrence of 09:00 to 08:00."""

    def __init__(self, calendar):
        self.own = {}
        for component in calendar.walk("VTIMEZONE"):
            self.own[str(component["TZID"])] = component.to_tz()

    def zone(self, value, tzid):
        """The zone of a value: its TZID's, UTC for a time in UTC, or None
        for a date or a floating time."""
        if not isinstance(value, datetime.datetime):
            return None
        if tzid is not None:
            found = self.own.get(tzid) or tz.gettz(tzid)
            if found is None:
                sys.exit("icalendar_oracle: unknown time zone " + tzid)
            return found
        if value.tzinfo is not None:
            return datetime.timezone.utc
        return None


def localize(naive, zone):
    if zone is None:
        return naive
    return zone.localize(naive) if hasattr(zone, "localize") else naive.replace(tzinfo=zone)


def values(event, name, zones):
    """The (value, zone) of every NAME property of `event`: a date, or a naive
    wall-clock time and the zone it is in."""
    found = event.get(name)
    if found is None:
        return []
    out = []
    for prop in found if isinstance(found, list) else [found]:
        tzid = prop.params.get("TZID")
        items = prop.dts if hasattr(prop, "dts") else [prop]
        for item in items:
            value = item.dt
            if isinstance(value, tuple):  # a period: its start
                value = value[0]
            zone = zones.zone(value, tzid)
            if isinstance(value, datetime.datetime):
                value = value.replace(tzinfo=None)
            out.append((value, zone))
    return out


def wall_clock(value, zone, event_zone):
    """A (value, zone) as a naive time on the wall clock of `event_zone`."""
    if not isinstance(value, datetime.datetime):
        return datetime.datetime.combine(value, datetime.time())
    if zone is None or event_zone is None:
        return value
    return localize(value, zone).astimezone(event_zone).replace(tzinfo=None)


def shown_day(naive, zone, local):
    """The date on which a wall-clock time of `zone` is shown in `local`."""
    if zone is None:
        return naive.date()
    return localize(naive, zone).astimezone(local).date()


def category_birthday(event):
    categories = event.get("CATEGORIES")
    names = []
    for item in categories if isinstance(categories, list) else [categories] if categories is not None else []:
        names += [str(name).strip().upper() for name in item.cats]
    return "BIRTHDAY" in names


# "NAME's Birthday", any apostrophe, any letter case: a person's birthday,
# read as a contact's birthday reads, "NAME (YYYY)" with the year of birth.
APOSTROPHES = "'\u2019\u02bc\u2018`\u00b4"
BIRTHDAY_TITLE = re.compile(r"^(.+?)(?:[%s]s|(?<=s)[%s])\s+birthday$" % (APOSTROPHES, APOSTROPHES), re.IGNORECASE)


def birthday_text(summary, event, first_year):
    title = BIRTHDAY_TITLE.match(summary)
    if title is None or not title.group(1).strip() or str(event.get("UID", "")).endswith("@yestral"):
        return summary
    text = title.group(1).strip()
    start = event["DTSTART"]
    year = start.dt.year
    # 1604 and before: a placeholder for a year left out, as Apple writes it.
    if 1604 < year <= first_year and "X-APPLE-OMIT-YEAR" not in start.params:
        text += " (%d)" % year
    return text


def cancelled(event):
    return str(event.get("STATUS", "")).upper() == "CANCELLED"


def main():
    path, first_year, zone_name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    birthdays = "--birthdays" in sys.argv[4:]
    local = tz.gettz(zone_name)
    last_year = first_year + YEARS_AHEAD
    with open(path, "rb") as file:
        calendar = icalendar.Calendar.from_ical(file.read())
    zones = Zones(calendar)
    events = list(calendar.walk("VEVENT"))
    masters = {}
    for event in events:
        if "RECURRENCE-ID" not in event and "UID" in event:
            masters.setdefault(str(event["UID"]), event)
    overrides = {}
    for event in events:
        uid = str(event.get("UID", ""))
        if "RECURRENCE-ID" in event and uid in masters:
            overrides.setdefault(id(masters[uid]), []).append(event)

    held = set()
    noted = []
    for event in events:
        if "RECURRENCE-ID" in event and str(event.get("UID", "")) in masters:
            continue
        summary = str(event["SUMMARY"]).strip()
        kind = "B" if birthdays or category_birthday(event) else "S"
        if cancelled(event):
            noted.append(summary)
            continue
        start, start_zone = values(event, "DTSTART", zones)[0]
        dtstart = wall_clock(start, None, None)
        left_out = values(event, "EXDATE", zones)
        stand_ins = overrides.get(id(event), [])
        for other in stand_ins:
            left_out += values(other, "RECURRENCE-ID", zones)

        occurrences = rrule.rruleset()
        rules = event.get("RRULE")
        for rule in rules if isinstance(rules, list) else [rules] if rules is not None else []:
            rule = icalendar.vRecur(rule)
            if "UNTIL" in rule:
                until = rule["UNTIL"][0]
                if isinstance(until, datetime.datetime) and until.tzinfo is not None:
                    until = until.astimezone(start_zone or datetime.timezone.utc).replace(tzinfo=None)
                rule["UNTIL"] = [wall_clock(until, None, None)]
            occurrences.rrule(rrule.rrulestr(rule.to_ical().decode(), dtstart=dtstart))
        occurrences.rdate(dtstart)
        for value, zone in values(event, "RDATE", zones):
            occurrences.rdate(wall_clock(value, zone, start_zone))
        for value, zone in left_out:
            if isinstance(value, datetime.datetime) != isinstance(start, datetime.datetime):
                sys.exit("icalendar_oracle: an EXDATE or RECURRENCE-ID of another kind than DTSTART: " + summary)
            occurrences.exdate(wall_clock(value, zone, start_zone))
        around = datetime.timedelta(days=2)
        begin = datetime.datetime(first_year, 1, 1) - around
        end = datetime.datetime(last_year, 12, 31) + around
        shown = []  # (date, kind, text)
        for moment in occurrences.between(begin, end, inc=True):
            shown.append((shown_day(moment, start_zone, local), kind, summary))
        for other in stand_ins:
            if cancelled(other):
                continue
            text = str(other.get("SUMMARY", "")).strip() or summary
            other_kind = kind
            if "CATEGORIES" in other:
                other_kind = "B" if birthdays or category_birthday(other) else "S"
            value, zone = values(other, "DTSTART", zones)[0]
            shown.append((shown_day(wall_clock(value, None, None), zone, local), other_kind, text))

        shown = [(day, day_kind, birthday_text(text, event, first_year) if day_kind == "B" else text)
                 for day, day_kind, text in shown]
        years = {}
        for day, day_kind, text in shown:
            if first_year <= day.year <= last_year:
                years.setdefault((day.month, day.day, day_kind, text), set()).add(day.year)
        all_held = True
        for (month, day, day_kind, text), in_years in years.items():
            wanted = {year for year in range(first_year, last_year + 1)
                      if (month, day) != (2, 29) or is_leap(year)}
            if in_years == wanted:
                held.add((month, day, day_kind, text))
            else:
                all_held = False
        if not all_held or not years:
            noted.append(summary)

    out = sys.stdout.buffer
    for month, day, kind, text in sorted(held):
        out.write(("R %02d-%02d %s %s\n" % (month, day, kind, text)).encode("utf-8"))
    for summary in noted:
        out.write(("N %s\n" % summary).encode("utf-8"))


main()
