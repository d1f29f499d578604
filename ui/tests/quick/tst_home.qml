import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The home page: input tiles set the selected layer's source, picture
// tiles select their layer, and the tiles ask for pictures only while shown.
WindowTestCase {
    name: "Home"

    property var home: null

    function f_home(layers) {
        f_window()
        window.layerList = layers || [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = window.layerList.indexOf(2)
        window.windowNav.f_sourceClicked()
        home = window.loaderMenu.item
        compare(home.objectName, "MainForm")
        verify(!window.isShowAllPreview)
        f_clearCalls()
    }

    function test_input_tiles_data() {
        return [
            {"tag": "tile 3, layer A", "tile": 3, "layers": [0, 0, 0, 1, 2, 0], "calls": ["uiprocSwitch.setPstInputInfo(0, 2)"], "pstA": 2},
            {"tag": "tile 1, layer B", "tile": 1, "layers": [0, 0, 0, 2, 1, 0], "calls": ["uiprocSwitch.setPstInputInfo(0, 0)"], "pstA": 0},
            {"tag": "tile 4, logo selected", "tile": 4, "layers": [0, 0, 2, 1, 1, 0], "calls": [], "pstA": 0}
        ]
    }

    function test_input_tiles(d) {
        f_home(d.layers)
        var tile = findChild(home, "homeTile" + d.tile)
        mouseClick(tile, tile.width / 2, tile.height / 2)
        compare(f_callsOf("uiprocSwitch.setPstInputInfo"), d.calls)
        compare(window.layerPstA, d.pstA)
    }

    function test_picture_tile_selects_its_layer() {
        f_home()
        home.f_dealItemClick(UiprocEnum.E_SIGNAL_LOGO)
        compare(window.layerList, [0, 0, 2, 1, 1, 0])
        compare(window.currentLayerIndex, UiprocEnum.E_LAYER_LOGO)
        compare(window.publicForm.isBgMaterialForm, true)
    }

    // Covered by the multiview, the tiles ask their providers nothing.
    function test_tiles_follow_pictures_only_while_shown() {
        f_home()
        var picture = findChild(home, "homeTilePicture1")
        CodeImage.callRefreshSub1Img()
        verify(String(picture.source).toLowerCase().indexOf("image://mysub1codeimg/1") === 0, String(picture.source))
        window.isShowAllPreview = true
        CodeImage.callRefreshSub1Img()
        CodeImage.callRefreshSub1Img()
        compare(home.pictureCounts[0], 1)
        verify(String(picture.source).toLowerCase().indexOf("image://mysub1codeimg/1") === 0)
    }
}
