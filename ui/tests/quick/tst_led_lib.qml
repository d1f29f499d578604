import QtQuick 2.15
import QtTest 1.15
import "qrc:/Public/LedLib.js" as LedLib

// The LED page's pure rules: rows, bounds, card numbers, ZOOM steps.
TestCase {
    name: "LedLib"

    function test_rows() {
        compare(LedLib.rowItems(1).length, 12)
        compare(LedLib.rowItems(2), [0, 1, 10])
    }

    function test_cabinet_bound_data() {
        return [
            {"tag": "1920 / 500", "output": 1920, "cabinet": 500, "bound": 4},
            {"tag": "1080 / 540", "output": 1080, "cabinet": 540, "bound": 2},
            {"tag": "size 0", "output": 1920, "cabinet": 0, "bound": 100},
            {"tag": "size 1", "output": 1920, "cabinet": 1, "bound": 100},
            {"tag": "larger than output", "output": 1920, "cabinet": 4000, "bound": 1}
        ]
    }

    function test_cabinet_bound(data) {
        compare(LedLib.cabinetBound(data.output, data.cabinet), data.bound)
    }

    function test_card_index() {
        compare(LedLib.cardIndex(300), 0)
        compare(LedLib.cardIndex(1), 1)
        compare(LedLib.cardIndex(255), 255)
    }

    // Press, 4, 4, 8, 16: +1, +1, +6, +11, +21.
    function test_zoom_steps() {
        var step = 1
        var moves = []
        var types = [1, 4, 4, 8, 16]
        for (var i = 0; i < types.length; ++i) {
            var next = LedLib.zoomMove(types[i], step)
            moves.push(next.move)
            step = next.step
        }
        compare(moves, [1, 1, 6, 11, 21])
    }
}
