import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The mappings between a layer's screen rectangle and its output record,
// and the rules that move a rectangle, at every output format's layer area.
TestCase {
    name: "LayerMap"

    property var map: null
    // The layer areas the window derives from each output format.
    readonly property var areas: ({
        "1920x1080": [1920, 1080, 0, 0, 1920, 1080],
        "1280x720": [1280, 720, 0, 0, 1920, 1080],
        "1080x1920": [1080, 1920, 656, 0, 608, 1080],
        "3840x1080": [3840, 1080, 0, 270, 1920, 540],
        "2560x1440": [2560, 1440, 0, 0, 2560, 1440],
        "2048x1152": [2048, 1152, 0, 0, 2048, 1152]
    })

    function initTestCase() {
        var c = Qt.createComponent("qrc:/Public/PublicLayerMap.qml")
        compare(c.status, Component.Ready, c.errorString())
        map = c.createObject(null)
    }

    function area(name) {
        var v = areas[name]
        return map.f_area(v[0], v[1], v[2], v[3], v[4], v[5])
    }

    function rec(x, y, w, h) {
        return {"scaleX": x, "scaleY": y, "scaleW": w, "scaleH": h}
    }

    function rect(x, y, w, h) {
        return {"x": x, "y": y, "w": w, "h": h}
    }

    function near(actual, expected, what) {
        verify(Math.abs(actual - expected) <= 1, what + ": " + actual + " against " + expected)
    }

    // Records at the corners, the middle and odd positions of each output.
    function test_record_screen_record_data() {
        var rows = []
        for (var name in areas) {
            var W = areas[name][0], H = areas[name][1]
            var recs = [rec(0, 0, W, H), rec(W / 2, H / 2, W / 2, H / 2), rec(W - 1, H - 1, 1, 1),
                        rec(123, 77, 641, 359), rec(Math.floor(W / 3), Math.floor(H / 7), 333, 211)]
            for (var i = 0; i < recs.length; ++i)
                rows.push({"tag": name + " #" + i, "area": name, "rec": recs[i]})
        }
        return rows
    }

    function test_record_screen_record(d) {
        var a = area(d.area)
        var screen = map.f_recordToScreen(d.rec, a)
        var back = map.f_screenToRecord(screen, a)
        for (var f in d.rec)
            near(back[f], d.rec[f], f)
        var preview = map.f_previewToRecord(map.f_recordToPreview(d.rec, a), a)
        for (var g in d.rec)
            verify(Math.abs(preview[g] - d.rec[g]) <= Math.ceil(a.W / map.previewW), g + " through the preset view")
    }

    // A report was drawn at x = scaleX before, so at 1280x720 an untouched
    // layer at 640 came back as 426.
    function test_report_drawn_where_it_returns_from() {
        var a = area("1280x720")
        var s = map.f_recordToScreen(rec(640, 360, 640, 360), a)
        compare([s.x, s.y, s.w, s.h], [960, 540, 960, 540])
        var p = area("1080x1920")
        s = map.f_recordToScreen(rec(1080, 960, 540, 960), p)
        near(s.x, 656 + 1080 * 1080 / 1920, "portrait x")
        near(s.y, 960 * 1080 / 1920, "portrait y")
        near(s.w, 540 * 1080 / 1920, "portrait w")
    }

    function test_records_stay_within_the_output_data() {
        return [
            {"tag": "left of a portrait area", "area": "1080x1920", "r": rect(100, 10, 300, 500), "x": 0, "y": 18},
            {"tag": "above a wide area", "area": "3840x1080", "r": rect(10, 0, 300, 100), "x": 20, "y": 0},
            {"tag": "past the right", "area": "1920x1080", "r": rect(2500, 1200, 3000, 1500), "x": 1920, "y": 1080}
        ]
    }

    function test_records_stay_within_the_output(d) {
        var a = area(d.area)
        var r = map.f_screenToRecord(d.r, a)
        compare([r.scaleX, r.scaleY], [d.x, d.y])
        verify(r.scaleW <= a.W && r.scaleH <= a.H)
    }

    function test_release_drag_data() {
        var K = UiprocEnum
        return [
            {"tag": "A snaps", "layer": K.E_LAYER_LAYERA, "area": "1920x1080", "r": rect(30, 20, 960, 540), "x": 0, "y": 0},
            {"tag": "A no snap on one side", "layer": K.E_LAYER_LAYERA, "area": "1920x1080", "r": rect(30, 60, 960, 540), "x": 30, "y": 60},
            {"tag": "A past right", "layer": K.E_LAYER_LAYERA, "area": "1920x1080", "r": rect(1950, 500, 960, 540), "x": 1910, "y": 500},
            {"tag": "A snaps into portrait area", "layer": K.E_LAYER_LAYERA, "area": "1080x1920", "r": rect(700, 30, 300, 500), "x": 656, "y": 0},
            {"tag": "A below wide area", "layer": K.E_LAYER_LAYERA, "area": "3840x1080", "r": rect(100, 900, 300, 100), "x": 100, "y": 800},
            {"tag": "A above wide area", "layer": K.E_LAYER_LAYERA, "area": "3840x1080", "r": rect(100, 100, 300, 100), "x": 100, "y": 270},
            {"tag": "B past page", "layer": K.E_LAYER_LAYERB, "area": "1920x1080", "r": rect(2000, 1100, 300, 100), "x": 1910, "y": 1070},
            {"tag": "B negative", "layer": K.E_LAYER_LAYERB, "area": "1920x1080", "r": rect(-80, 500, 300, 100), "x": 0, "y": 500},
            {"tag": "logo past right", "layer": K.E_LAYER_LOGO, "area": "1920x1080", "r": rect(1800, 500, 300, 100), "x": 1620, "y": 500},
            {"tag": "logo past portrait right", "layer": K.E_LAYER_LOGO, "area": "1080x1920", "r": rect(1200, 500, 100, 100), "x": 1164, "y": 500},
            {"tag": "overlay below", "layer": K.E_LAYER_STILL, "area": "1920x1080", "r": rect(100, 1200, 300, 100), "x": 100, "y": 1070}
        ]
    }

    function test_release_drag(d) {
        var a = area(d.area)
        var r = map.f_releaseDrag(d.layer, d.r, a)
        compare([r.x, r.y, r.w, r.h], [d.x, d.y, d.r.w, d.r.h])
        var out = map.f_screenToRecord(r, a)
        verify(out.scaleX >= 0 && out.scaleY >= 0 && out.scaleX <= a.W && out.scaleY <= a.H, "record within the output")
    }

    function test_pinch_end_data() {
        var K = UiprocEnum
        return [
            {"tag": "below the minimum", "layer": K.E_LAYER_LAYERA, "area": "1920x1080", "r": rect(400, 300, 400, 225), "s": 0.5,
             "w": 384, "h": 216},
            {"tag": "scale floor", "layer": K.E_LAYER_LAYERA, "area": "1920x1080", "r": rect(400, 300, 960, 540), "s": 0.01,
             "w": 384, "h": 216},
            {"tag": "A beyond its area", "layer": K.E_LAYER_LAYERA, "area": "3840x1080", "r": rect(0, 270, 960, 270), "s": 5,
             "w": 1920, "h": 540},
            {"tag": "B up to the page", "layer": K.E_LAYER_LAYERB, "area": "3840x1080", "r": rect(0, 0, 960, 540), "s": 5,
             "w": 1920, "h": 1080}
        ]
    }

    function test_pinch_end(d) {
        var r = map.f_pinchEnd(d.layer, d.r, d.s, area(d.area))
        near(r.w, d.w, "w")
        near(r.h, d.h, "h")
    }

    function test_pinch_keeps_the_centre() {
        var r = map.f_pinchEnd(UiprocEnum.E_LAYER_LAYERA, rect(600, 400, 400, 225), 0.5, area("1920x1080"))
        near(r.x + r.w / 2, 800, "centre x")
        near(r.y + r.h / 2, 512.5, "centre y")
    }

    function test_zoom_step_size_data() {
        return [[0, 1], [3, 1], [4, 10], [10, 10], [11, 50], [18, 50], [19, 100], [20, 100]].map(function (r) {
            return {"tag": "held " + r[0], "times": r[0], "step": r[1]}
        })
    }

    function test_zoom_step_size(d) {
        compare(map.f_zoomStepSize(d.times), d.step)
    }

    function test_zoom_data() {
        return [
            {"tag": "out 1 step", "area": "1920x1080", "r": rect(0, 0, 960, 540), "out": true, "step": 1,
             "w": 960 + 1920 / 1080, "h": 541},
            {"tag": "out past width", "area": "1920x1080", "r": rect(0, 0, 1900, 1000), "out": true, "step": 50,
             "w": 1920, "h": 1050 - (1900 + 50 * 1920 / 1080 - 1920) * 1080 / 1920},
            {"tag": "out wide area height", "area": "3840x1080", "r": rect(0, 270, 1000, 535), "out": true, "step": 10,
             "w": 1000 + 10 * 1920 / 540 - 5 * 1920 / 540, "h": 540},
            {"tag": "out wide area, both sides", "area": "3840x1080", "r": rect(0, 270, 1700, 535), "out": true, "step": 100,
             "w": null, "h": 540},
            {"tag": "in", "area": "1920x1080", "r": rect(0, 0, 960, 540), "out": false, "step": 10,
             "w": 960 - 10 * 1920 / 1080, "h": 530},
            {"tag": "in below minimum", "area": "1920x1080", "r": rect(0, 0, 200, 105), "out": false, "step": 10,
             "w": 200, "h": 105}
        ]
    }

    function test_zoom(d) {
        var a = area(d.area)
        var r = map.f_zoom(d.r, d.out, d.step, a)
        if (d.w !== null)
            near(r.w, d.w, "w")
        near(r.h, d.h, "h")
        verify(r.w <= a.MaxW && r.h <= a.MaxH, "within the layer area: " + r.w + "x" + r.h)
    }

    function test_joystick_move_data() {
        return [
            {"tag": "right at 1915", "area": "1920x1080", "r": rect(1915, 500, 100, 100), "dir": 1, "x": 1920, "y": 500},
            {"tag": "right at 1900", "area": "1920x1080", "r": rect(1900, 500, 100, 100), "dir": 1, "x": 1910, "y": 500},
            {"tag": "left to area edge", "area": "1080x1920", "r": rect(670, 500, 100, 100), "dir": 3, "x": 656, "y": 500},
            {"tag": "up to area top", "area": "3840x1080", "r": rect(10, 275, 100, 100), "dir": 2, "x": 10, "y": 270},
            {"tag": "down to area bottom", "area": "3840x1080", "r": rect(10, 805, 100, 100), "dir": 4, "x": 10, "y": 810},
            {"tag": "up", "area": "1920x1080", "r": rect(10, 500, 100, 100), "dir": 2, "x": 10, "y": 490},
            {"tag": "diagonal", "area": "1920x1080", "r": rect(10, 500, 100, 100), "dir": 5, "x": 10, "y": 500}
        ]
    }

    function test_joystick_move(d) {
        var a = area(d.area)
        var r = map.f_joystickMove(d.r, d.dir, a)
        compare([r.x, r.y], [d.x, d.y])
        var out = map.f_screenToRecord(r, a)
        verify(out.scaleX >= 0 && out.scaleY >= 0, "no negative record")
    }

    function test_full_output_record_data() {
        return ["1920x1080", "1080x1920", "3840x1080", "1280x720"].map(function (n) { return {"tag": n, "area": n} })
    }

    function test_full_output_record(d) {
        var a = area(d.area)
        var r = map.f_fullOutputRecord(a)
        compare([r.scaleX, r.scaleY, r.scaleW, r.scaleH], [0, 0, a.W, a.H])
    }

    function test_upload_type_data() {
        return [
            {"tag": "100 at 2048", "bps": 100, "rate": 2048, "type": 0},
            {"tag": "half", "bps": 128, "rate": 2048, "type": 1},
            {"tag": "0.78", "bps": 200, "rate": 2048, "type": 1},
            {"tag": "0.8", "bps": 205, "rate": 2048, "type": 2},
            {"tag": "full", "bps": 256, "rate": 2048, "type": 2},
            {"tag": "no rate", "bps": 256, "rate": 0, "type": -1},
            {"tag": "negative rate", "bps": 256, "rate": -5, "type": -1}
        ]
    }

    function test_upload_type(d) {
        compare(map.f_uploadType(d.bps, d.rate), d.type)
    }

    function test_temperature_picture_data() {
        return [[39.9, "green"], [40, "yellow"], [45, "orange"], [49.9, "orange"], [50, "red"]].map(function (r) {
            return {"tag": String(r[0]), "t": r[0], "name": "qrc:/pic/pic/temp_" + r[1] + ".png"}
        })
    }

    function test_temperature_picture(d) {
        compare(map.f_tempPicture(d.t), d.name)
    }
}
