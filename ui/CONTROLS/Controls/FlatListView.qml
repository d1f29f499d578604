import QtQuick 2.15

// Modal list chooser: rows 110 high and 24 apart, at most 680 high; with more
// than five rows the list scrolls so that the chosen row shows. A touch on a
// row chooses it; a touch outside closes the list.
FlatBgForm {
    id: chooser

    property var parentId: null
    property string title: ""
    property var model: []
    property int selIndex: 0
    property int knobListDelayMs: 50

    signal curSelIndexChanged(var parentId, int index)

    anchors.fill: parent
    visible: false

    // Optional pictures beside the entries (same order), e.g. wiring patterns.
    property var pictures: []

    function f_init(newParentId, newTitle, newModel, newSelIndex, newPictures) {
        parentId = newParentId
        title = newTitle
        pictures = newPictures || []
        model = newModel
        selIndex = newSelIndex
        f_openDialog()
        if (model.length > 5)
            list.positionViewAtIndex(selIndex, ListView.Contain)
        knobList.restart()
    }

    function f_choose(index) {
        f_closeDialog()
        curSelIndexChanged(parentId, index)
    }

    Timer {
        id: knobList
        interval: chooser.knobListDelayMs
        onTriggered: {
            var items = []
            for (var i = 0; i < list.count; ++i) {
                var item = list.itemAtIndex(i)
                if (item)
                    items.push(item)
            }
            chooser.keyItemArray = items
            chooser.keyItemIndex = Math.max(0, Math.min(chooser.selIndex, items.length - 1))
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: chooser.f_closeDialog()
        }
    }

    Rectangle {
        width: 800
        height: Math.min(680, list.contentHeight) + 140
        anchors.centerIn: parent
        radius: 16
        color: "#303437"
        MouseArea {
            anchors.fill: parent
        }
        FlatText {
            width: parent.width
            height: 110
            horizontalAlignment: Text.AlignHCenter
            text: chooser.title
            font.pixelSize: 40
        }
        ListView {
            id: list
            objectName: "chooserList"
            y: 110
            x: 30
            width: parent.width - 60
            height: Math.min(680, contentHeight)
            clip: true
            spacing: 24
            model: chooser.model
            delegate: FlatRectangle {
                width: list.width
                height: 110
                radius: 10
                color: index === chooser.selIndex ? "#FF00B578" : "#FF23292B"
                FlatText {
                    anchors.fill: parent
                    anchors.leftMargin: 30
                    text: modelData
                }
                Image {
                    objectName: "entryPicture" + index
                    visible: source != ""
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height - 16
                    fillMode: Image.PreserveAspectFit
                    source: chooser.pictures[index] || ""
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: chooser.f_choose(index)
                }
                function f_dealItemClicked() {
                    chooser.f_choose(index)
                }
            }
        }
    }
}
