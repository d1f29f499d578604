import QtQuick 2.15

// The window's hint loader: which long operation's hint covers the window,
// and the QR-code dialog. An update's hint is never replaced by another.
Item {
    id: hints

    readonly property string updateHint: "qrc:/Public/PublicUpdateHint.qml"
    readonly property string factoryHint: "qrc:/Public/PublicFactoryHint.qml"
    readonly property string outputHint: "qrc:/Public/PublicOutputSetHint.qml"
    readonly property string savingHint: "qrc:/Public/PublicUdiskHint.qml"
    readonly property string qrDialog: "qrc:/Public/DialogShowQRCode.qml"

    function f_source() {
        return String(loaderMaskHint.source)
    }

    // Empties the loader unless an update runs.
    function f_clearUnlessUpdating() {
        if (!isUpgrading)
            loaderMaskHint.source = ""
    }

    function f_showSavingHint() {
        if (!isUpgrading && !isFactoring)
            loaderMaskHint.source = savingHint
    }

    // The QR-code dialog: `shortStream` says a stream of under 5 s stopped;
    // `hideUrl` (from remote control) closes it at once with that address.
    function f_showQRCodeDialog(shortStream, hideUrl) {
        if (isUpgrading || isFactoring || isOutputSetting)
            return
        if (f_source() !== qrDialog)
            loaderMaskHint.source = qrDialog
        var dialog = loaderMaskHint.item
        if (!dialog)
            return
        if (hideUrl !== undefined)
            dialog.f_hideWaitDialog(hideUrl)
        else if (shortStream)
            dialog.f_showStreamTimeShort()
    }

    // The stream page hands the address of the stream being watched.
    function f_setStreamUrl(url) {
        if (f_source() === qrDialog && loaderMaskHint.item)
            loaderMaskHint.item.f_setStreamUrl(url)
    }

    Connections {
        target: mainWindow
        function onIsUpgradingChanged() {
            loaderMaskHint.source = isUpgrading ? hints.updateHint : ""
        }
        function onIsFactoringChanged() {
            if (isFactoring)
                loaderMaskHint.source = hints.factoryHint
            else
                hints.f_clearUnlessUpdating()
        }
        function onIsOutputSettingChanged() {
            if (isOutputSetting) {
                if (hints.f_source() === "")
                    loaderMaskHint.source = hints.outputHint
            } else {
                hints.f_clearUnlessUpdating()
            }
        }
        function onRecordCheckChanged() {
            if (!recordCheck && !gIsStandBy)
                mainWindow.f_showSavingHint()
        }
    }

    // Panel keys wait while an update, factory reset or output change shows.
    Connections {
        target: loaderMaskHint
        function onSourceChanged() {
            if (hints.f_source() === "")
                isWaiting = false
            else if (isUpgrading || isFactoring || isOutputSetting)
                isWaiting = true
        }
    }
}
