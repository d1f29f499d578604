import QtQuick 2.15
import vesk_desktop 1.0

// The one pair of mappings between a layer's screen rectangle (units of the
// 1920x1080 page, the layer area inside it) and its output record (output
// pixels), with the touch, joystick and ZOOM rules that move a rectangle.
// Every function is pure: `a` is an area from f_area().
QtObject {
    readonly property int pageW: 1920
    readonly property int pageH: 1080
    readonly property int previewW: 744
    readonly property int previewH: 420

    function f_area(W, H, MinX, MinY, MaxW, MaxH) {
        return {"W": W, "H": H, "MinX": MinX, "MinY": MinY, "MaxW": MaxW, "MaxH": MaxH}
    }

    // The window's current area.
    function f_windowArea(win) {
        return f_area(win.resolution_W, win.resolution_H, win.resolution_MinX, win.resolution_MinY,
                      win.resolution_MaxW, win.resolution_MaxH)
    }

    function f_clamp(v, lo, hi) {
        return Math.max(lo, Math.min(hi, v))
    }

    // Record -> screen. A report is drawn where it is sent back from, so a
    // drag, a joystick step or a ZOOM after it keeps the layer in place.
    function f_recordToScreen(rec, a) {
        return {"x": rec.scaleX * a.MaxW / a.W + a.MinX, "y": rec.scaleY * a.MaxH / a.H + a.MinY,
                "w": rec.scaleW * a.MaxW / a.W, "h": rec.scaleH * a.MaxH / a.H}
    }

    // Screen -> record, in whole output pixels within the output: a
    // rectangle left of or above the layer area never goes out negative.
    function f_screenToRecord(r, a) {
        return {"scaleX": f_clamp(Math.round((r.x - a.MinX) * a.W / a.MaxW), 0, a.W),
                "scaleY": f_clamp(Math.round((r.y - a.MinY) * a.H / a.MaxH), 0, a.H),
                "scaleW": f_clamp(Math.round(r.w * a.W / a.MaxW), 0, a.W),
                "scaleH": f_clamp(Math.round(r.h * a.H / a.MaxH), 0, a.H)}
    }

    function f_portrait(a) {
        return a.W === 1080 && a.H === 1920
    }

    // Record -> the preset view's frame (744x420 showing the page).
    function f_recordToPreview(rec, a) {
        var y = rec.scaleY * previewH / a.H, h = rec.scaleH * previewH / a.H
        if (f_portrait(a))
            return {"x": (rec.scaleX * a.W / a.H + a.MinX) / a.H * previewW, "y": y,
                    "w": rec.scaleW * a.W / a.H * previewW / a.H, "h": h}
        return {"x": rec.scaleX * previewW / a.W, "y": y, "w": rec.scaleW * previewW / a.W, "h": h}
    }

    function f_previewToRecord(r, a) {
        var sy = Math.round(r.y * a.H / previewH), sh = Math.round(r.h * a.H / previewH)
        var sx, sw
        if (f_portrait(a)) {
            sx = Math.round((r.x * a.H / previewW - a.MinX) * a.H / a.W)
            sw = Math.round(r.w * a.H / previewW * a.H / a.W)
        } else {
            sx = Math.round(r.x * a.W / previewW)
            sw = Math.round(r.w * a.W / previewW)
        }
        return {"scaleX": f_clamp(sx, 0, a.W), "scaleY": f_clamp(sy, 0, a.H), "scaleW": f_clamp(sw, 0, a.W),
                "scaleH": f_clamp(sh, 0, a.H)}
    }

    // A frame released after a drag on the multiview: snap to the top left
    // corner, then hold it on the page by the layer's own rules.
    function f_releaseDrag(layer, r, a) {
        var out = {"x": r.x, "y": r.y, "w": r.w, "h": r.h}
        var layerA = layer === UiprocEnum.E_LAYER_LAYERA
        var snapX = layerA ? a.MinX + 50 : 50, snapY = layerA ? a.MinY + 40 : 40
        if (out.x < snapX && out.y < snapY) {
            out.x = 0
            out.y = 0
        }
        if (layerA) {
            var right = a.MinX + a.MaxW, bottom = a.MinY + a.MaxH
            out.x = out.x < a.MinX ? a.MinX : out.x > right ? right - 10 : out.x
            out.y = out.y < a.MinY ? a.MinY : out.y > bottom ? bottom - 10 : out.y
        } else if (layer === UiprocEnum.E_LAYER_LAYERB) {
            out.x = out.x < 0 ? 0 : out.x > pageW ? pageW - 10 : out.x
            out.y = out.y < 0 ? 0 : out.y > pageH ? pageH - 10 : out.y
        } else {
            out.x = Math.max(0, Math.min(out.x, a.MinX + a.MaxW - out.w))
            out.y = out.y < 0 ? 0 : out.y > pageH ? pageH - 10 : out.y
        }
        return out
    }

    // The end of a pinch: scaled about the centre, at least 384x216 and at
    // most the layer area (layer B: the page), the proportions kept.
    function f_pinchEnd(layer, r, scale, a) {
        var s = f_clamp(scale, 0.1, 10)
        var ratio = r.h > 0 ? r.w / r.h : 16 / 9
        var w = r.w * s, h = r.h * s
        if (w < 384) {
            w = 384
            h = w / ratio
        }
        if (h < 216) {
            h = 216
            w = h * ratio
        }
        var maxW = layer === UiprocEnum.E_LAYER_LAYERB ? pageW : a.MaxW
        var maxH = layer === UiprocEnum.E_LAYER_LAYERB ? pageH : a.MaxH
        if (w > maxW) {
            w = maxW
            h = w / ratio
        }
        if (h > maxH) {
            h = maxH
            w = h * ratio
        }
        var scaled = {"x": r.x + (r.w - w) / 2, "y": r.y + (r.h - h) / 2, "w": w, "h": h}
        return f_releaseDrag(layer, scaled, a)
    }

    // The ZOOM step for how many 200 ms steps the key has been held.
    function f_zoomStepSize(pressTimes) {
        return pressTimes <= 3 ? 1 : pressTimes <= 10 ? 10 : pressTimes <= 18 ? 50 : 100
    }

    // One ZOOM step on layer A or B; ZOOM_IN below a tenth of the area
    // width or 100 lines leaves the rectangle as it was.
    function f_zoom(r, zoomOut, step, a) {
        var dw = step * a.MaxW / a.MaxH
        var out = {"x": r.x, "y": r.y, "w": r.w, "h": r.h}
        if (zoomOut) {
            out.w += dw
            out.h += step
            // Both sides stay within the area, whatever the proportions.
            if (out.w > a.MaxW) {
                out.h -= (out.w - a.MaxW) * a.MaxH / a.MaxW
                out.w = a.MaxW
            }
            if (out.h > a.MaxH) {
                out.w -= (out.h - a.MaxH) * a.MaxW / a.MaxH
                out.h = a.MaxH
            }
            return out
        }
        out.w -= dw
        out.h -= step
        if (out.w < a.MaxW / 10 || out.h < 100)
            return {"x": r.x, "y": r.y, "w": r.w, "h": r.h}
        return out
    }

    // The PTZ site of a joystick direction (JoystickLib.direction) in the 3x3
    // grid read row by row.
    function f_ptzSite(direction) {
        return [-1, 5, 1, 3, 7, 2, 8, 6, 0][direction]
    }

    // One joystick step of layer A or B within the layer area; diagonals
    // do nothing.
    function f_joystickMove(r, direction, a) {
        var out = {"x": r.x, "y": r.y, "w": r.w, "h": r.h}
        var right = a.MinX + a.MaxW, bottom = a.MinY + a.MaxH
        if (direction === 1)
            out.x = out.x + 10 > right - 10 ? right : out.x + 10
        else if (direction === 3)
            out.x = out.x - 10 < a.MinX + 10 ? a.MinX : out.x - 10
        else if (direction === 2)
            out.y = out.y - 10 < a.MinY + 10 ? a.MinY : out.y - 10
        else if (direction === 4)
            out.y = out.y + 10 > bottom - 10 ? bottom : out.y + 10
        return out
    }

    // Layer A over the whole output for the chroma-key shortcut.
    function f_fullOutputRecord(a) {
        return {"scaleX": 0, "scaleY": 0, "scaleW": a.W, "scaleH": a.H}
    }

    // Upload speed type: -1 off, 0 red, 1 yellow, 2 green. No configured
    // bit rate means no judgement.
    function f_uploadType(bps, bitRate) {
        if (!(bitRate > 0))
            return -1
        var r = bps * 8 / bitRate
        return r < 0.5 ? 0 : r < 0.8 ? 1 : 2
    }

    function f_tempPicture(temp) {
        var t = Math.floor(temp)
        var name = t < 40 ? "green" : t < 45 ? "yellow" : t < 50 ? "orange" : "red"
        return "qrc:/pic/pic/temp_" + name + ".png"
    }
}
