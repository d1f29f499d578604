import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Placeholder: this page comes with its screen. It answers the window's
// navigation like a page of its kind.
FlatMenuForm {
    objectName: "MainFormSystemBaseInfo"
}
