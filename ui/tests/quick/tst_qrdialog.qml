import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The QR-code dialog of the VQX build in the window's hint loader: its wait,
// the address drawn as a code that zbarimg reads back, and its warnings.
WindowTestCase {
    name: "QRCodeDialog"

    function f_dialog() {
        f_window()
        window.gVersionType = UiprocEnum.E_VT_CUSTOM_VQX
        window.f_showQRCodeDialog([false])
        compare(String(window.loaderMaskHint.source), "qrc:/Public/DialogShowQRCode.qml")
        return window.loaderMaskHint.item
    }

    function f_save(name) {
        wait(50)
        var path = screensDir + "/" + name + ".png"
        var saved = false
        verify(window.contentArea.grabToImage(function (result) { saved = result.saveToFile(path) }))
        tryVerify(function () { return saved }, 5000, "saved " + path)
        return path
    }

    function test_waits_then_fails_after_ten_seconds() {
        var dialog = f_dialog()
        verify(findChild(dialog, "qrWaitView").visible)
        verify(!findChild(dialog, "qrBox").visible)
        compare(dialog.waitMs, 10000)
        dialog.waitMs = 100
        tryVerify(function () { return findChild(dialog, "qrBox").visible }, 2000)
        compare(findChild(dialog, "qrTitle").text, "Warning")
        compare(findChild(dialog, "qrText").text, "Get record file url failed!")
        verify(!findChild(dialog, "qrCode").visible)
    }

    // The address shows as a code a phone can read: zbarimg reads the saved
    // window back to the same address.
    function test_url_read_back_from_the_screen() {
        var dialog = f_dialog()
        var url = "rtmp://192.168.1.20:1935/live/kova-7?token=a1b2"
        window.f_setStreamUrl(url)
        verify(!findChild(dialog, "qrWaitView").visible)
        compare(findChild(dialog, "qrTitle").text, "Scan qrcode and watch video")
        compare(findChild(dialog, "qrText").text, url)
        var code = findChild(dialog, "qrCode")
        tryCompare(code, "status", Image.Ready, 5000)
        compare(code.width, 260)
        compare(qrReader.read(f_save("qr_dialog")), url)
        dialog.waitMs = 50
        wait(200)
        compare(findChild(dialog, "qrTitle").text, "Scan qrcode and watch video", "the wait timer stopped")
    }

    function test_short_stream_warning() {
        f_window({"UiprocDealStream.getStreamTime": 3})
        window.gVersionType = UiprocEnum.E_VT_CUSTOM_VQX
        window.streamCheck = true
        window.f_StremBtnClick(false)
        var dialog = window.loaderMaskHint.item
        verify(dialog !== null)
        compare(findChild(dialog, "qrText").text, "Stream time < 5s!")
        compare(findChild(dialog, "qrTitle").text, "Warning")
        verify(!findChild(dialog, "qrCode").visible)
    }

    function test_no_dialog_outside_the_vqx_build() {
        f_window({"UiprocDealStream.getStreamTime": 3})
        window.streamCheck = true
        window.f_StremBtnClick(false)
        compare(String(window.loaderMaskHint.source), "")
    }

    // The button and a touch on the cover close it and empty the loader.
    function test_closing_data() {
        return [{tag: "button", target: "qrButton", index: 0}, {tag: "cover", target: "", index: -1}]
    }

    function test_closing(data) {
        var dialog = f_dialog()
        dialog.f_showStreamTimeShort()
        var got = []
        dialog.messageOK.connect(function (index) { got.push(index) })
        if (data.target !== "")
            mouseClick(findChild(dialog, data.target))
        else
            mouseClick(window.contentArea, 20, 20)
        compare(got, [data.index])
        compare(String(window.loaderMaskHint.source), "")
    }

    // Remote control hands the address: stored, and the dialog closes at once.
    function test_remote_address_closes_it() {
        var dialog = f_dialog()
        var got = []
        dialog.messageOK.connect(function (index) { got.push(index) })
        window.f_showQRCodeDialog(["http://10.0.0.5/rec/1.mp4", "hide"])
        compare(dialog.url, "http://10.0.0.5/rec/1.mp4")
        compare(got, [0])
        compare(String(window.loaderMaskHint.source), "")
    }

    function test_update_hint_is_not_replaced() {
        f_window()
        window.gVersionType = UiprocEnum.E_VT_CUSTOM_VQX
        window.isUpgrading = true
        window.f_showQRCodeDialog([true])
        compare(String(window.loaderMaskHint.source), "qrc:/Public/PublicUpdateHint.qml")
    }
}
