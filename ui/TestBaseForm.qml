import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Placeholder of the factory test entry (it comes with the factory tests).
FlatBgForm {
    objectName: "TestBaseForm"
    anchors.fill: parent
}
