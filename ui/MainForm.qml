import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Placeholder of the home page: the source tiles come with the main screen.
// It answers the window like the home page (f_initUI each time it is loaded).
FlatMenuForm {
    objectName: "MainForm"

    property int initUiCount: 0

    function f_initUI(isUpdate) {
        initUiCount += 1
    }
}
