.pragma library

// Pure rules of the settings pages: the settings list by variant, time zones,
// the date picker's month lengths, the uptime text and the arrow repeat steps.

// Rows of the settings list (icon: the row's picture "systemSet/set_<icon>.png").
// show: "sdi" builds with the input chooser,
// "notTisk" all but the Tisk panel, "led" the LED-wall build.
var kRows = [
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "About"), "icon": "about", "page": "qrc:/MenuForm_Setting_Version.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Date & Time"), "icon": "datetime", "page": "qrc:/MenuForm_Setting_DateTime.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Input Source"), "icon": "input", "page": "qrc:/MenuForm_Setting_InputSource.qml",
     "show": "sdi"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Language"), "icon": "language", "page": "qrc:/MenuForm_Setting_Language.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Network"), "icon": "network", "page": "qrc:/MenuForm_Setting_Network.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Bluetooth"), "icon": "bluetooth", "page": "qrc:/MenuForm_BlueTooth.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Scene Loop"), "icon": "sceneloop", "page": "qrc:/MenuForm_Setting_SceneLoop.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "VFA"), "icon": "vfa", "page": "qrc:/MenuForm_Setting_VFA.qml", "show": "notTisk"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Switch Mode"), "icon": "switch", "page": "qrc:/MenuForm_Effect.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Fan"), "icon": "fan", "page": "qrc:/MenuForm_Setting_Fan.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Display"), "icon": "display", "page": "qrc:/MenuForm_Setting_System.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Input Property"), "icon": "colour", "page": "qrc:/MenuForm_Input_Property.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "PGM PTZ Protect"), "icon": "ptz", "page": "qrc:/MenuForm_Setting_PTZ.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "LED"), "icon": "led", "page": "qrc:/MenuForm_Setting_LED.qml", "show": "led"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Tbar Calibration"), "icon": "tbar", "page": "qrc:/MenuForm_Setting_TBar.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Home Page"), "icon": "home", "page": "qrc:/MenuForm_Preview.qml"},
    {"name": QT_TRANSLATE_NOOP("MenuForm_Setting", "Factory Reset"), "icon": "factory", "page": "qrc:/MenuForm_Setting_Factory.qml"}
]

// The rows one build shows, in order.
function rows(customSdi, customNoSdi, led, tisk) {
    return kRows.filter(function (row) {
        switch (row.show) {
        case "sdi": return customSdi || customNoSdi
        case "notTisk": return !tisk
        case "led": return led
        default: return true
        }
    })
}

// "UTC-12" ... "UTC+0" ... "UTC+12"; the index sent is the position.
function zoneNames() {
    var names = []
    for (var h = -12; h <= 12; ++h)
        names.push("UTC" + (h < 0 ? "-" : "+") + Math.abs(h))
    return names
}

// The zone index of a clock offset counted as UTC minus local time in
// minutes (negative east of UTC), kept inside the list for offsets beyond
// twelve hours.
function zoneIndex(utcMinusLocal) {
    var index = 12 - Math.floor(utcMinusLocal / 60)
    return Math.max(0, Math.min(24, index))
}

function isLeapYear(year) {
    return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0
}

// Days of a month (1-12) of the Gregorian calendar.
function daysInMonth(year, month) {
    if (month === 2)
        return isLeapYear(year) ? 29 : 28
    return [4, 6, 9, 11].indexOf(month) >= 0 ? 30 : 31
}

// The day kept when year or month change: the same, or the month's last.
function keptDay(year, month, day) {
    return Math.min(day, daysInMonth(year, month))
}

function pad2(value) {
    return (value < 10 ? "0" : "") + value
}

// Wheel texts: count entries from first, zero-padded to two digits.
function wheel(first, count) {
    var list = []
    for (var i = 0; i < count; ++i)
        list.push(pad2(first + i))
    return list
}

// The picker's years: 25 before the current year to 24 after it.
function years(current) {
    var list = []
    for (var y = current - 25; y <= current + 24; ++y)
        list.push(String(y))
    return list
}

// Running time as "HHH:MM:SS" (hours of at least three digits).
function uptimeText(seconds) {
    var s = Math.max(0, Math.floor(seconds))
    var hours = String(Math.floor(s / 3600))
    while (hours.length < 3)
        hours = "0" + hours
    return hours + ":" + pad2(Math.floor(s / 60) % 60) + ":" + pad2(s % 60)
}

// The step of an arrow held down: 1 on the press and the first repeats,
// 2 from the 9th repeat, 5 from the 15th.
function repeatStep(repeat) {
    if (repeat >= 15)
        return 5
    if (repeat >= 9)
        return 2
    return 1
}

function clampPercent(value) {
    return Math.max(0, Math.min(100, value))
}
