.pragma library

// Pure rules of the update pages: the names a disk package is listed and
// shown under, the names a package may have, the versions and the progress.

// The name handed to the update for a disk name: what follows the last "_M"
// moved in front of what precedes it (unchanged without "_M").
function listedName(diskName) {
    var p = diskName.lastIndexOf("_M")
    return p < 0 ? diskName : diskName.substring(p + 1) + diskName.substring(0, p)
}

// The name shown for a disk name: the version and date parts of the listed
// name (one place further on the Tisk panel, but for "-BREL" packages); the
// disk name itself when those parts are missing.
function displayName(diskName, devVersion) {
    var parts = listedName(diskName).split("_")
    var first = devVersion === 1 && diskName.indexOf("-BREL") < 0 ? 4 : 3
    if (parts.length <= first || parts[first] === "")
        return diskName
    var text = parts[first]
    if (parts.length > first + 1)
        text += "_" + parts[first + 1].split(".")[0]
    return text
}

// The two parallel lists of the page: display names and listed names, the
// disk's last package first.
function packageLists(diskNames, devVersion) {
    var shown = [], names = []
    for (var i = diskNames.length - 1; i >= 0; --i) {
        shown.push(displayName(diskNames[i], devVersion))
        names.push(listedName(diskNames[i]))
    }
    return {"shown": shown, "names": names}
}

// False for names the update path cannot take: brackets, braces,
// parentheses, "/" and control characters.
function safeName(name) {
    if (name === "")
        return false
    for (var i = 0; i < name.length; ++i) {
        var c = name.charCodeAt(i)
        if (c < 0x20 || c === 0x7F || "(){}[]/".indexOf(name.charAt(i)) >= 0)
            return false
    }
    return true
}

// Online package names by build: "*" stands for any text, the whole name
// must match and letter case counts.
function onlinePatterns(isSdi, isNoSdi, isTisk) {
    if (isSdi)
        return ["KOVA-BREL-SDI*.img", "KOVA-QUARN-SDI*.img"]
    if (isNoSdi)
        return isTisk ? ["KOVA-BREL25*.img"] : ["KOVA-QUARN25*.img"]
    if (isTisk)
        return ["KOVA-QUARN_TISK_PACKAGE_*.img", "KOVA-BREL_PACKAGE_*.img"]
    return ["KOVAVESK_PACKAGE_RELEASE_*.img", "KOVAVESK_PACKAGE_TEST_*.img", "KOVA-QUARN_PACKAGE_*.img"]
}

function matches(name, pattern) {
    var pieces = pattern.split("*")
    if (name.indexOf(pieces[0]) !== 0)
        return false
    var at = pieces[0].length
    for (var i = 1; i < pieces.length; ++i) {
        var last = i === pieces.length - 1
        var found = last ? name.length - pieces[i].length : name.indexOf(pieces[i], at)
        if (found < at || (last && name.substring(found) !== pieces[i]))
            return false
        at = found + pieces[i].length
    }
    return at === name.length
}

function nameAccepted(name, patterns) {
    for (var i = 0; i < patterns.length; ++i)
        if (matches(name, patterns[i]))
            return true
    return false
}

// The version part of an online version text (its fourth "_" part), or
// `previous` when the text has fewer parts.
function offeredVersion(text, previous) {
    var parts = String(text).split("_")
    return parts.length >= 4 ? parts[3] : previous
}

// Whether the online text names another version than the running one
// (a text of fewer than four parts counts as another).
function isOtherVersion(text, veskVersion) {
    var parts = String(text).split("_")
    return parts.length < 4 || parts[3] !== "V" + veskVersion
}

// The progress with two decimals; 0 while the size is unknown, 100 when over.
function progressText(currentSize, totalSize, isOver) {
    if (isOver)
        return (100).toFixed(2)
    if (!(totalSize > 0))
        return (0).toFixed(2)
    return Math.min(100, currentSize / totalSize * 100).toFixed(2)
}
