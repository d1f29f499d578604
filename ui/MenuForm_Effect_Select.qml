import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The transition effect selector: fifteen tiles on two pages of eight. A
// released touch or F1-F8 chooses an effect; a long press opens the switch
// mode page. The device's effect codes pass through as the table gives them.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Effect_Select"

    maxPageCount: 15

    readonly property var effects: [
        {"pic": "effect_cut", "effIndex": 0}, {"pic": "effect_fadeIn", "effIndex": 1},
        {"pic": "effect_tenIn", "effIndex": 11}, {"pic": "effect_tenOut", "effIndex": 6},
        {"pic": "effect_allIn", "effIndex": 13}, {"pic": "effect_allOut", "effIndex": 2},
        {"pic": "effect_circleOut", "effIndex": 14}, {"pic": "effect_RightToLeft", "effIndex": 7},
        {"pic": "effect_LeftToRight", "effIndex": 3}, {"pic": "effect_BottomToTop", "effIndex": 8},
        {"pic": "effect_TopToBottom", "effIndex": 4}, {"pic": "effect_Opposite", "effIndex": 5},
        {"pic": "effect_CenterVOut", "effIndex": 10}, {"pic": "effect_CenterHOut", "effIndex": 9},
        {"pic": "effect_IIIright", "effIndex": 12}
    ]
    property int currentPage: 0
    property int currentIndex: -1

    Component.onCompleted: kvuiproc.uiprocTrans.getEffectMode()

    Connections {
        target: kvuiproc.uiprocTrans
        function onUpdateEffectMode(index) { form.f_selectCode(index) }
    }

    // A reported code selects its tile; an unknown code keeps the selection.
    function f_selectCode(code) {
        for (var i = 0; i < effects.length; ++i) {
            if (effects[i].effIndex === code) {
                currentIndex = i
                return
            }
        }
    }

    function f_choose(position) {
        if (position < 0 || position >= effects.length)
            return
        currentIndex = position
        kvuiproc.uiprocTrans.setEffectMode(effects[position].effIndex)
    }

    function f_openSwitchMode() {
        mainWindow.f_loadMenu("qrc:/MenuForm_Effect.qml")
    }

    function f_btnF_Clicked(key, type) {
        if (type === 1)
            f_choose(key - UiprocEnum.E_KEY_F1 + 8 * currentPage)
    }

    // Back (0) on the second page shows the first; back on the first leaves;
    // next (1) flips between the pages.
    function changePage(index) {
        currentPage = 1 - currentPage
        if (currentPage === 1 && index === 0) {
            windowNav.f_pop()
            var previous = windowNav.f_pop()
            mainWindow.f_loadMenu(previous === undefined ? windowNav.homeUrl : previous)
        }
    }

    function f_knobStep(delta) {
        currentPageIndex = Math.max(0, Math.min(effects.length - 1, currentPageIndex + delta))
        currentPage = currentPageIndex > 7 ? 1 : 0
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && type === 2 && !gIsFormChanging)
            f_choose(currentPageIndex)
    }

    Grid {
        columns: 2
        columnSpacing: 22
        rowSpacing: 15
        Repeater {
            model: 8
            FlatRectangle {
                id: tile
                readonly property int position: index + 8 * form.currentPage
                readonly property bool present: position < form.effects.length
                readonly property bool highlighted: gIsTisk ? position === form.currentPageIndex
                                                            : position === form.currentIndex
                objectName: "effectTile" + (index + 1)
                width: 364
                height: 200
                radius: 10
                visible: present
                color: highlighted ? publicColor.effectItemSelColor : publicColor.effectItemColor
                FlatText {
                    x: 18
                    y: 12
                    height: 40
                    text: tile.position + 1
                    font.pixelSize: 32
                }
                Image {
                    anchors.centerIn: parent
                    source: tile.present ? "qrc:/pic/pic/" + form.effects[tile.position].pic + ".png" : ""
                }
                Image {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    visible: gIsTisk && tile.position === form.currentIndex
                    source: "qrc:/pic/pic/menu_general_current.png"
                }
                MouseArea {
                    anchors.fill: parent
                    property bool held: false
                    onPressed: held = false
                    onPressAndHold: {
                        held = true
                        form.f_openSwitchMode()
                    }
                    onReleased: if (!held && containsMouse) form.f_choose(tile.position)
                }
            }
        }
    }
}
