import QtQuick 2.15
import QtTest 1.15
import "qrc:/Public/SettingsLib.js" as SettingsLib

// The settings pages' pure rules: zones, month lengths, uptime, repeat steps.
TestCase {
    name: "SettingsLib"

    function test_zone_index_data() {
        return [
            {"tag": "UTC+8", "offset": -480, "zone": "UTC+8"},
            {"tag": "UTC-5", "offset": 300, "zone": "UTC-5"},
            {"tag": "UTC+5:30", "offset": -330, "zone": "UTC+6"},
            {"tag": "UTC+0", "offset": 0, "zone": "UTC+0"},
            {"tag": "UTC-12", "offset": 720, "zone": "UTC-12"},
            {"tag": "UTC+13 clamped", "offset": -780, "zone": "UTC+12"},
            {"tag": "UTC+14 clamped", "offset": -840, "zone": "UTC+12"},
            {"tag": "UTC-13 clamped", "offset": 780, "zone": "UTC-12"}
        ]
    }

    function test_zone_index(data) {
        var names = SettingsLib.zoneNames()
        compare(names.length, 25)
        compare(names[SettingsLib.zoneIndex(data.offset)], data.zone)
    }

    function test_days_in_month_data() {
        return [
            {"tag": "Feb 2028 leap", "year": 2028, "month": 2, "days": 29},
            {"tag": "Feb 2100 not leap", "year": 2100, "month": 2, "days": 28},
            {"tag": "Feb 2000 leap", "year": 2000, "month": 2, "days": 29},
            {"tag": "Feb 2025", "year": 2025, "month": 2, "days": 28},
            {"tag": "April", "year": 2025, "month": 4, "days": 30},
            {"tag": "July", "year": 2025, "month": 7, "days": 31},
            {"tag": "August", "year": 2025, "month": 8, "days": 31},
            {"tag": "September", "year": 2025, "month": 9, "days": 30},
            {"tag": "December", "year": 2025, "month": 12, "days": 31}
        ]
    }

    function test_days_in_month(data) {
        compare(SettingsLib.daysInMonth(data.year, data.month), data.days)
    }

    function test_kept_day() {
        compare(SettingsLib.keptDay(2025, 4, 31), 30)
        compare(SettingsLib.keptDay(2025, 2, 30), 28)
        compare(SettingsLib.keptDay(2025, 4, 12), 12)
    }

    function test_uptime_text() {
        compare(SettingsLib.uptimeText(0), "000:00:00")
        compare(SettingsLib.uptimeText(3725), "001:02:05")
        compare(SettingsLib.uptimeText(1000 * 3600 + 59), "1000:00:59")
    }

    // Held 20 repeats from 0: 1 on the press, 1 for repeats 1-8, 2 for 9-14, 5 from 15.
    function test_repeat_steps_reach_100_and_stop() {
        var value = SettingsLib.clampPercent(0 + 1)
        var steps = []
        for (var r = 1; r <= 20; ++r) {
            steps.push(SettingsLib.repeatStep(r))
            value = SettingsLib.clampPercent(value + SettingsLib.repeatStep(r))
        }
        compare(steps.slice(7, 10), [1, 2, 2])
        compare(steps.slice(13, 16), [2, 5, 5])
        compare(value, 1 + 8 * 1 + 6 * 2 + 6 * 5)
        compare(SettingsLib.clampPercent(98 + 5), 100)
        compare(SettingsLib.clampPercent(3 - 5), 0)
    }

    function test_years_around_the_current() {
        var years = SettingsLib.years(2025)
        compare(years.length, 50)
        compare(years[0], "2000")
        compare(years[25], "2025")
        compare(years[49], "2049")
    }
}
