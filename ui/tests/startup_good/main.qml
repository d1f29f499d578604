import QtQuick 2.15
import QtQuick.Window 2.15

// A window that checks what the start-up gave it and ends the program with 7.
Window {
    Image { id: whole; source: "image://MyAllMainCodeImg/1" }
    Image { id: sixth; source: "image://MySub6CodeImg/2" }
    Image { id: qr; source: "image://QRCodeMaker/rtmp://127.0.0.1/live" }

    Component.onCompleted: {
        var ok = whole.status === Image.Ready && whole.implicitWidth === 1920
                && sixth.status === Image.Ready && sixth.implicitWidth === 364
                && qr.status === Image.Ready && qr.implicitWidth > 0
                && CodeImage.screenCount >= 1
        Qt.exit(ok ? 7 : 3)
    }
}
