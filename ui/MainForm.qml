import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The home page: eight source tiles beside the preset view. Input tiles and
// the F keys set the selected layer's source (or picture slot); the picture
// tiles select their layer. On the Tisk panel the knob walks the tiles and
// the three navigation buttons.
FlatMenuForm {
    id: home
    objectName: "MainForm"

    property int initUiCount: 0
    // Tiles follow their pictures only with nothing over the home page.
    readonly property bool live: !isShowAllPreview && loaderBackground.source == ""
    readonly property var tiles: [
        {"title": "HDMI1", "provider": "MySub1CodeImg"}, {"title": "HDMI2", "provider": "MySub2CodeImg"},
        {"title": "HDMI3", "provider": "MySub3CodeImg"}, {"title": "HDMI4", "provider": "MySub4CodeImg"},
        {"title": "VIDEO1", "provider": "MySub5CodeImg"}, {"title": qsTr("OVERLAY"), "provider": ""},
        {"title": qsTr("BackGround"), "provider": ""}, {"title": qsTr("LOGO"), "provider": ""}
    ]
    property var pictureCounts: [0, 0, 0, 0, 0]
    property var pictureFiles: ["", "", ""]
    // A picture tile without a picture takes touches only on the place of
    // its "add" picture; one with a picture, on the whole tile.
    readonly property size pictureTouchSize: Qt.size(300, 170)
    // The knob acts only on the home page itself, not under the multiview.
    readonly property bool knobActs: gIsTisk && !isShowAllPreview && publicForm.isMainForm

    Component.onCompleted: {
        if (!gIsTisk)
            return
        var items = []
        for (var i = 0; i < tileRepeater.count; ++i)
            items.push(tileRepeater.itemAt(i))
        keyItemArray = items.concat([gBtnHome, gBtnSource, gBtnSysSet])
    }

    // F1-F8 pressed: the selected layer's source; in a test build the first
    // press also starts the automatic source test.
    function f_btnF_Clicked(key, type) {
        if (type !== windowKeys.typePress)
            return
        mainformLayerBar.f_changeLayerSource(key - UiprocEnum.E_KEY_F1)
        if (gIsTestVersion && !gIsTestInit) {
            gIsTestInit = true
            kvuiproc.uiprocInput.td_testAutoChangeSource()
        }
    }

    // The Tisk knob moves one item per event, stopping at the ends; its push
    // acts on release.
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (knobActs && keyItemArray.length > 0)
            keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (knobActs && type === windowKeys.typeRelease && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    // The joystick, ZOOM keys and ENTER act on the layer bar's layer or camera
    // (this page has the panel also under the multiview).
    function f_btn_Bar_XY_Clicked(type, x, y) { mainformLayerBar.f_dealBarXY(type, x, y) }
    function f_btnZOOM_OUT_Clicked(type) { mainformLayerBar.f_dealZoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { mainformLayerBar.f_dealZoom(false, type) }
    function f_btnEnterClicked(type) { mainformLayerBar.f_dealEnter(type) }

    function f_initUI(isUpdate) {
        initUiCount += 1
        var source = kvuiproc.uiprocInput.getSignalSource(UiprocEnum.E_SIGNAL_MEDIA)
        // Read through the library: a picture's name may hold a FIFO by now.
        pictureFiles = [source.cpation, source.background, source.logo].map(function (p) {
            return p ? "image://diskpicture/" + encodeURIComponent("/" + String(p).replace(/^\/+/, "")) : ""
        })
        if (!isUpdate)
            kvuiproc.uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)
    }

    // A picture layer changed: its tile, and the preset view's frame when
    // that layer is the selected one.
    function f_updatePictureLayer(layer) {
        f_initUI(true)
        if (currentLayerIndex === layer && layerList[layer] === 2)
            recPreview.f_updateLayer(kvuiproc.uiprocScene.getLayerParamFromModel(layer), true)
    }
    function f_updateBG() { f_updatePictureLayer(UiprocEnum.E_LAYER_BG) }
    function f_updateLogo() { f_updatePictureLayer(UiprocEnum.E_LAYER_LOGO) }
    function f_updateStill() { f_updatePictureLayer(UiprocEnum.E_LAYER_STILL) }

    function f_dealItemClick(index) {
        var K = UiprocEnum
        if (index <= K.E_SIGNAL_HDMI4) {
            // An input is a source of layer A or B only (a picture layer's F keys name its slots).
            if (mainformLayerBar.f_isAB(currentLayerIndex))
                mainformLayerBar.f_changeLayerSource(index)
        } else if (index === K.E_SIGNAL_MEDIA) {
            if (gVersionType === K.E_VT_CUSTOM_SDI || gVersionType === K.E_VT_CUSTOM_NO_SDI) {
                var kind = kvuiproc.uiprocInput.getInput5Source()
                if (kind === 1)
                    return
                kvuiproc.uiprocInput.setSignalSource(K.E_SIGNAL_MEDIA, kind === 0 ? K.E_SIGNAL_NDI : K.E_SIGNAL_VIDEO1)
            } else if (gIsTisk) {
                return
            }
            publicForm.f_loadMaterialForm(kvuiproc.uiprocInput.getSignalSource(K.E_SIGNAL_MEDIA).mediaIndex)
        } else {
            var layer = index === K.E_SIGNAL_STILL ? K.E_LAYER_STILL : index === K.E_SIGNAL_BACKGROUND ? K.E_LAYER_BG
                                                                                                      : K.E_LAYER_LOGO
            var list = layerList.slice()
            for (var i = 0; i < list.length; ++i) {
                if (list[i] === 2)
                    list[i] = 1
            }
            list[layer] = 2
            currentLayerIndex = layer
            layerList = list
            publicForm.f_loadMaterialForm(index)
        }
    }

    Connections {
        target: CodeImage
        enabled: home.live
        function onCallRefreshSub1Img() { home.f_bump(0) }
        function onCallRefreshSub2Img() { home.f_bump(1) }
        function onCallRefreshSub3Img() { home.f_bump(2) }
        function onCallRefreshSub4Img() { home.f_bump(3) }
        function onCallRefreshSub5Img() { home.f_bump(4) }
    }

    function f_bump(i) {
        var counts = pictureCounts.slice()
        counts[i] += 1
        pictureCounts = counts
    }

    Grid {
        x: 0
        y: 0
        columns: 2
        columnSpacing: 20
        rowSpacing: 16
        Repeater {
            id: tileRepeater
            model: home.tiles
            Item {
                id: tile
                objectName: "homeTile" + (index + 1)
                width: 364
                height: 200
                Rectangle {
                    anchors.fill: parent
                    color: "#FF23292B"
                    radius: 8
                }
                Image {
                    objectName: "homeTilePicture" + (index + 1)
                    anchors.fill: parent
                    anchors.margins: 4
                    anchors.bottomMargin: 40
                    cache: false
                    fillMode: index < 5 ? Image.Stretch : Image.PreserveAspectFit
                    source: index < 5 ? (home.pictureCounts[index] > 0
                                         ? "image://" + modelData.provider + "/" + home.pictureCounts[index] : "")
                                      : (home.pictureFiles[index - 5] || "qrc:/pic/pic/menu_view_add.png")
                }
                FlatText {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.title
                    font.pixelSize: 28
                }
                // The knob's focus, drawn over the picture.
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: 8
                    border.width: 8
                    border.color: "#45FFD1"
                    visible: gIsTisk && tile.activeFocus
                }
                MouseArea {
                    objectName: "homeTileTouch" + (index + 1)
                    readonly property bool addPicture: index > UiprocEnum.E_SIGNAL_MEDIA
                                                       && !home.pictureFiles[index - UiprocEnum.E_SIGNAL_STILL]
                    anchors.centerIn: parent
                    width: addPicture ? home.pictureTouchSize.width : parent.width
                    height: addPicture ? home.pictureTouchSize.height : parent.height
                    onClicked: home.f_dealItemClick(index)
                    onPressAndHold: home.f_dealItemClick(index)
                }
                function f_dealItemClicked() {
                    home.f_dealItemClick(index)
                }
            }
        }
    }
}
