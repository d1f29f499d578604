import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// A picture slot whose stored name now holds a FIFO (a later disk's, or a
// name given to one since): the screens that show the slots' pictures load
// them on the window's thread, and show the slot empty at once instead of
// waiting in an open of the FIFO (whose writer comes after 3 s, so a fault
// fails on the time taken).
WindowTestCase {
    name: "SlotPictures"

    property string fifo: ""

    // A fresh FIFO for each test (the one before goes with the unmount).
    function init() {
        usbDisk.unmount()
        fifo = usbDisk.fifo("held.png")
        verify(fifo !== "", "the FIFO is made")
    }

    // The home page's background tile, as the switcher's record names slot 2.
    function test_home_tile_shows_the_slot_empty_at_once() {
        f_window()
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = 4
        window.windowNav.f_sourceClicked()
        var home = window.loaderMenu.item
        compare(home.objectName, "MainForm")
        window.kvuiproc.uiprocInput.setSignalBackground(2, fifo)
        var start = Date.now()
        f_devicePictureRecord(12, 2, 1)
        waitForRendering(window.contentItem)
        var ms = Date.now() - start
        verify(ms < 1000, "shown after " + ms + " ms")
        compare(home.pictureFiles[1], "", "an empty slot")
        compare(findChild(home, "homeTilePicture7").source, "qrc:/pic/pic/menu_view_add.png")
        compare(usbDisk.fifoReleases(), 0, "nothing waited in an open of the FIFO")
    }

    // A slot's name given to a FIFO after the slot was looked at: the tile
    // loads the name through the library, which reads what it opened and
    // gives no picture at once.
    function test_a_name_given_to_a_fifo_after_its_check_holds_no_tile() {
        f_window()
        window.layerList = [0, 0, 0, 1, 2, 0]
        window.currentLayerIndex = 4
        window.windowNav.f_sourceClicked()
        var home = window.loaderMenu.item
        compare(home.objectName, "MainForm")
        var start = Date.now()
        home.pictureFiles = ["", "image://diskpicture/" + encodeURIComponent(fifo), ""]
        var tile = findChild(home, "homeTilePicture7")
        tryVerify(function () { return tile.status === Image.Error }, 1000)
        waitForRendering(window.contentItem)
        var ms = Date.now() - start
        verify(ms < 1000, "shown after " + ms + " ms")
        compare(usbDisk.fifoReleases(), 0, "nothing waited in an open of the FIFO")
    }

    // The slot page of the logo, with the FIFO in slot 3.
    function test_slot_page_shows_the_slot_empty_at_once() {
        f_window()
        window.kvuiproc.uiprocInput.setSignalLOGO(3, fifo)
        var start = Date.now()
        window.publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_LOGO)
        var page = window.loaderBackground.item
        verify(page, "the page is loaded")
        waitForRendering(window.contentItem)
        var ms = Date.now() - start
        verify(ms < 1000, "shown after " + ms + " ms")
        compare(page.slotModel.get(2).filePath, "", "an empty slot")
        compare(usbDisk.fifoReleases(), 0, "nothing waited in an open of the FIFO")
    }
}
