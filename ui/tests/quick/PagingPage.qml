import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// A menu page that turns its own pages: back and next reach it.
FlatMenuForm {
    property var changes: []

    function changePage(index) {
        changes = changes.concat([index])
    }
}
