import QtQuick 2.15

// Numbered list rows 160 high with a selection mark.
Item {
    id: menuList

    property var model: []
    property int selIndex: 0

    signal curSelIndexChanged(int index)

    width: 748
    height: 860

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        spacing: 10
        model: menuList.model
        delegate: FlatRectangle {
            width: list.width
            height: 160
            radius: 10
            color: index === menuList.selIndex ? "#FF00B578" : "#2C312D"
            FlatText {
                x: 30
                width: 60
                height: parent.height
                text: index + 1
                color: "#a0a0a4"
            }
            FlatText {
                x: 100
                width: parent.width - 130
                height: parent.height
                text: modelData
            }
            MouseArea {
                anchors.fill: parent
                onClicked: f_dealItemClicked()
            }
            function f_dealItemClicked() {
                menuList.selIndex = index
                menuList.curSelIndexChanged(index)
            }
        }
    }
}
