import QtQuick 2.15

// Placeholder of the status bar (it comes with its screen).
Item {
    objectName: "MainFormStateBar"
    width: 1095
    height: 115
}
