.pragma library

// Pure rules of the LED wall page: rows by sending-card maker, value bounds
// and the ZOOM key steps.

// Row items in order: maker 2 has only the maker, card and brightness rows.
function rowItems(maker) {
    return maker === 2 ? [0, 1, 10] : [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
}

// How many cabinets of `cabinetSize` pixels an output side of `outputSize`
// needs; a cabinet size of 0 counts as 1 pixel. Never above 100.
function cabinetBound(outputSize, cabinetSize) {
    return Math.min(100, Math.max(1, Math.ceil(outputSize / Math.max(1, cabinetSize))))
}

function clamp(value, low, high) {
    return Math.max(low, Math.min(high, value))
}

// The card number as reported: above 255 counts as the first card.
function cardIndex(value) {
    return value > 255 || value < 0 ? 0 : value
}

// A ZOOM event's move and the step that follows it: the press moves 1;
// each held event moves by the current step and enlarges it by 5 (type 4),
// 10 (type 8) or 20 (type 16).
function zoomMove(type, step) {
    if (type === 1)
        return {"move": 1, "step": 1}
    var growth = type === 4 ? 5 : type === 8 ? 10 : type === 16 ? 20 : 0
    return {"move": step, "step": step + growth}
}
