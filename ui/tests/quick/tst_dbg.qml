import QtQuick 2.15
import QtTest 1.15
WindowTestCase {
    name: "Dbg"
    function test_x() {
        for (var i = 0; i < 6; ++i) {
            var t = Date.now()
            f_window()
            var t2 = Date.now()
            window.destroy(); window = null; wait(0)
            console.log("create", t2 - t, "destroy", Date.now() - t2)
        }
    }
}
