import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Placeholder of the multiview page: it shows the whole multiview picture as
// the engine hands it out; its touch areas come with the main screen.
FlatBgForm {
    id: page
    objectName: "MainFormPvw"

    property int pictureCount: 0

    function f_initLayerParam() {
    }

    Image {
        id: picture
        anchors.fill: parent
        cache: false
        source: page.pictureCount > 0 ? "image://MyAllMainCodeImg/" + page.pictureCount : ""
    }

    Connections {
        target: CodeImage
        function onCallRefreshAllMainImg() {
            page.pictureCount += 1
            mainWindow.gIsWaitWebBoot = false
        }
    }
}
