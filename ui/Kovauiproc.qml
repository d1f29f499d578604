import QtQuick 2.15
import vesk_desktop 1.0

// The objects of the UI-process library, one of each, created in this order.
// The window holds this as kvuiproc; screens call kvuiproc.<object>.<method>().
// An Item (nothing to draw) because children are created in the order they
// are declared, while objects bound to properties would be created in reverse.
Item {
    readonly property alias uiprocDealSdk: uiprocDealSdkObject
    readonly property alias uiprocGetImageShareData: uiprocGetImageShareDataObject
    readonly property alias uiprocSys: uiprocSysObject
    readonly property alias uiprocMcu: uiprocMcuObject
    readonly property alias uiprocSwitch: uiprocSwitchObject
    readonly property alias uiprocAudio: uiprocAudioObject
    readonly property alias uiprocTrans: uiprocTransObject
    readonly property alias uiprocInput: uiprocInputObject
    readonly property alias uiprocOutput: uiprocOutputObject
    readonly property alias uiprocCommu: uiprocCommuObject
    readonly property alias uiprocPublic: uiprocPublicObject
    readonly property alias uiprocLogo: uiprocLogoObject
    readonly property alias uiprocVideo: uiprocVideoObject
    readonly property alias uiprocScene: uiprocSceneObject
    readonly property alias uiprocAnswerWeb: uiprocAnswerWebObject
    readonly property alias uiprocDealKeyBoard: uiprocDealKeyBoardObject
    readonly property alias uiprocDealStream: uiprocDealStreamObject
    readonly property alias uiprocAudioPlay: uiprocAudioPlayObject
    readonly property alias uiprocDealRecord: uiprocDealRecordObject
    readonly property alias uiprocLedSet: uiprocLedSetObject
    readonly property alias uiprocDealDevContol: uiprocDealDevContolObject

    UiprocDealSdk {
        id: uiprocDealSdkObject
    }

    CUiproGetImageShareData_Desktop {
        id: uiprocGetImageShareDataObject
    }

    CUiSystemSet_VESK_Desktop {
        id: uiprocSysObject
    }

    CUiMCUSet_VESK_Desktop {
        id: uiprocMcuObject
    }

    CUiSwitchSet_VESK_Desktop {
        id: uiprocSwitchObject
    }

    CUiAudioSet_VESK_Desktop {
        id: uiprocAudioObject
    }

    CUiTransSet_VESK_Desktop {
        id: uiprocTransObject
    }

    CUiInputSet_VESK_Desktop {
        id: uiprocInputObject
    }

    CUiOutputSet_VESK_Desktop {
        id: uiprocOutputObject
    }

    CUiprocCommunication {
        id: uiprocCommuObject
    }

    UiprocPublic {
        id: uiprocPublicObject
    }

    UiprocLogoSet_VESK_Desktop {
        id: uiprocLogoObject
    }

    UiprocVideoSet {
        id: uiprocVideoObject
    }

    UiprocScene {
        id: uiprocSceneObject
    }

    UiprocAnswerWeb {
        id: uiprocAnswerWebObject
    }

    UiprocDealKeyBoard {
        id: uiprocDealKeyBoardObject
    }

    UiprocDealStream {
        id: uiprocDealStreamObject
    }

    UiprocAudioPlay {
        id: uiprocAudioPlayObject
    }

    UiprocDealRecord {
        id: uiprocDealRecordObject
    }

    UiprocLedSet {
        id: uiprocLedSetObject
    }

    UiprocDealDevContol {
        id: uiprocDealDevContolObject
    }

    // Attaches the objects to the device at start, in this order.
    function f_connectBIZ() {
        uiprocMcu.connectBIZ()
        uiprocSys.bizConnect()
        uiprocSwitch.bizConnect()
        uiprocAudio.bizConnect()
        uiprocTrans.bizConnect()
        uiprocInput.bizConnect()
        uiprocOutput.bizConnect()
        uiprocCommu.bizConnect()
        uiprocLogo.bizConnect()
        uiprocScene.bizConnect()
        uiprocAnswerWeb.bizConnect()
        uiprocDealKeyBoard.bizConnect()
        uiprocLedSet.bizConnect()
        uiprocDealDevContol.bizConnect()
    }

    // Detaches them on exit, in the same order.
    function f_disconnectBIZ() {
        uiprocMcu.disconnectBIZ()
        uiprocSys.bizDisconnect()
        uiprocSwitch.bizDisconnect()
        uiprocAudio.bizDisconnect()
        uiprocTrans.bizDisconnect()
        uiprocInput.bizDisconnect()
        uiprocOutput.bizDisconnect()
        uiprocCommu.bizDisconnect()
        uiprocLogo.bizDisconnect()
        uiprocScene.bizDisconnect()
        uiprocAnswerWeb.bizDisconnect()
        uiprocDealKeyBoard.bizDisconnect()
        uiprocLedSet.bizDisconnect()
        uiprocDealDevContol.bizDisconnect()
    }
}
