.pragma library

// Pure helpers of the output pages: the output menu's cards, the stream URL
// list and its states, the choice tables.

var kMaxStreamUrls = 4

// Cards of the output menu for a variant. page "" is the cloud binding;
// type is the output a source page addresses (1 multiview, 0 programme).
function cards(customSdi, customNoSdi, delta) {
    var list = [
        {"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Multi-View"), "page": "qrc:/MenuForm_Output_Source.qml", "type": 1},
        {"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Program"), "page": "qrc:/MenuForm_Output_Source.qml", "type": 0},
        {"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Resolution"), "page": "qrc:/MenuForm_Output_Resolution.qml"},
        {"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Stream"), "page": "qrc:/MenuForm_Output_Stream.qml"},
        {"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Record"), "page": "qrc:/MenuForm_Output_Record.qml"}
    ]
    if (!customSdi && !customNoSdi)
        list.push({"name": QT_TRANSLATE_NOOP("MenuForm_Output", "Usb2 Mode"), "page": "qrc:/MenuForm_Setting_Usb2Mode.qml"})
    list.push({"name": QT_TRANSLATE_NOOP("MenuForm_Output", "YARRO Cloud"), "page": ""})
    if ((delta || customSdi) && !customNoSdi)
        list.push({"name": QT_TRANSLATE_NOOP("MenuForm_Output", "NDI"), "page": "qrc:/MenuForm_Output_NDI.qml"})
    return list
}

// The URL rows of the stream page: the cloud-bound URL, then the
// configuration's URLs, all unselected; then the last selection: listed URLs
// become selected, missing ones are inserted selected after the bound URL,
// in the selection's order. `same(a, b)` tells whether two URLs name one
// stream (scheme and host in another case, a default port, a slash at the
// end): a stream gets one row, in the spelling it came with first.
function mergeUrls(bound, config, last, same) {
    var rows = []
    var find = function (url) {
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].url === url || same(rows[i].url, url))
                return i
        return -1
    }
    var add = function (url, at) {
        if (find(url) >= 0)
            return false
        var row = {"url": url, "select": false, "status": 0}
        if (at === undefined)
            rows.push(row)
        else
            rows.splice(at, 0, row)
        return true
    }
    if (bound)
        add(bound)
    for (var c = 0; c < (config || []).length; ++c)
        if (config[c])
            add(String(config[c]))
    var insertAt = bound ? 1 : 0
    for (var l = 0; l < (last || []).length; ++l) {
        var url = String(last[l])
        if (!url)
            continue
        if (add(url, insertAt))
            ++insertAt
        rows[find(url)].select = true
    }
    return rows
}

function selectedCount(rows) {
    var n = 0
    for (var i = 0; i < rows.length; ++i)
        if (rows[i].select)
            ++n
    return n
}

// A tap on row `index`: inverted while fewer than four are selected,
// otherwise it ends unselected. Returns new rows; the tapped row's state is reset.
function toggleUrl(rows, index) {
    var out = rows.map(function (r) { return {"url": r.url, "select": r.select, "status": r.status} })
    if (index < 0 || index >= out.length)
        return out
    var full = selectedCount(rows) >= kMaxStreamUrls
    out[index].select = full ? false : !out[index].select
    out[index].status = 0
    return out
}

function selectedUrls(rows) {
    return rows.filter(function (r) { return r.select }).map(function (r) { return r.url })
}

// States of the first `count` selected rows, in list order; a count above
// the selected rows addresses only those there are.
function applyStates(rows, count, states) {
    var out = rows.map(function (r) { return {"url": r.url, "select": r.select, "status": r.status} })
    var n = Math.min(count, selectedCount(rows), states.length)
    var k = 0
    for (var i = 0; i < out.length && k < n; ++i) {
        if (!out[i].select)
            continue
        out[i].status = states[k++]
    }
    return out
}

// Bit-rate choices of the stream and NDI pages (kbit/s).
var bitRates = [
    {"name": QT_TR_NOOP("Low(2Mbps)"), "value": 2048}, {"name": QT_TR_NOOP("Middle(4Mbps)"), "value": 4096},
    {"name": QT_TR_NOOP("High(6Mbps)"), "value": 6144}, {"name": QT_TR_NOOP("Best(8Mbps)"), "value": 8192},
    {"name": QT_TR_NOOP("Best(16Mbps)"), "value": 16384}
]
var gops = [{"name": "2", "value": 2}, {"name": "30", "value": 30}, {"name": "60", "value": 60}]
var codecs = [{"name": "H264", "value": false}, {"name": "H265", "value": true}]
var modes = [{"name": QT_TR_NOOP("Landscape"), "value": 0}, {"name": QT_TR_NOOP("Portrait"), "value": 1}]

// Index of a value in a choice table; 0 (the first choice) when absent.
function choiceIndex(table, value) {
    for (var i = 0; i < table.length; ++i)
        if (table[i].value === value)
            return i
    return 0
}

var resolutions = ["1280x720@50", "1280x720@60", "1920x1080@24", "1920x1080@25", "1920x1080@30", "1920x1080@50",
                   "1920x1080@60", "1080x1920@60", "2048x1152@60", "2560x1440@30", "3840x1080@30"]
// The formats from this index on leave the webcam, stream and record off.
var firstLimitedResolution = 8

function ndiName(tisk, ip) {
    return (tisk ? "kova-brel sdi" : "kova-quarn sdi") + ip
}
