import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// Touch page: a red circle to touch in each corner, then a smaller one in
// the centre; complete once a touch landed inside each of the five.
TestBaseForm {
    id: page
    objectName: "TestForm_TouchTest"

    readonly property var steps: [
        {"label": QT_TR_NOOP("First"), "hint": QT_TR_NOOP("Please touch the upper left corner of the screen")},
        {"label": QT_TR_NOOP("Second"), "hint": QT_TR_NOOP("Please touch the upper right corner of the screen")},
        {"label": QT_TR_NOOP("Third"), "hint": QT_TR_NOOP("Please touch the lower left corner of the screen")},
        {"label": QT_TR_NOOP("Fourth"), "hint": QT_TR_NOOP("Please touch the lower right corner of the screen")},
        {"label": QT_TR_NOOP("Fifth"), "hint": QT_TR_NOOP("Please touch the center of the screen")}]
    property int step: 0
    readonly property bool done: step >= steps.length

    title: qsTr("Touch Screen")
    complete: done

    FlatText {
        objectName: "touchStep"
        x: 0
        y: 300
        width: page.width
        horizontalAlignment: Text.AlignHCenter
        text: page.done ? qsTr("Success") : qsTr(page.steps[page.step].label) + ":" + qsTr(page.steps[page.step].hint)
    }

    // On the whole window, so that the corners are the screen's.
    Rectangle {
        id: target
        objectName: "touchTarget"
        parent: page
        visible: !page.done
        readonly property int size: page.step === 4 ? 300 : 460
        width: size
        height: size
        radius: size / 2
        color: "#80FF0000"
        x: page.step === 4 ? (page.width - size) / 2 : (page.step % 2 === 0 ? 0 : page.width) - size / 2
        y: page.step === 4 ? (page.height - size) / 2 : (page.step < 2 ? 0 : page.height) - size / 2
        FlatText {
            anchors.centerIn: parent
            text: "+"
            font.pixelSize: 60
        }
        // Only a touch inside the circle counts, not one in the corners of
        // the square around it.
        MouseArea {
            anchors.fill: parent
            onClicked: {
                var r = target.size / 2
                if (Math.pow(mouse.x - r, 2) + Math.pow(mouse.y - r, 2) <= r * r)
                    ++page.step
            }
        }
    }
}
