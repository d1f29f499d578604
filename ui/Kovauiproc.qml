import QtQuick 2.15
import vesk_desktop 1.0

// The objects of the UI-process library, one of each, created in this order.
// The window holds this as kvuiproc; screens call kvuiproc.<object>.<method>().
QtObject {
    property UiprocDealSdk uiprocDealSdk: UiprocDealSdk {}
    property CUiproGetImageShareData_Desktop uiprocGetImageShareData: CUiproGetImageShareData_Desktop {}
    property CUiSystemSet_VESK_Desktop uiprocSys: CUiSystemSet_VESK_Desktop {}
    property CUiMCUSet_VESK_Desktop uiprocMcu: CUiMCUSet_VESK_Desktop {}
    property CUiSwitchSet_VESK_Desktop uiprocSwitch: CUiSwitchSet_VESK_Desktop {}
    property CUiAudioSet_VESK_Desktop uiprocAudio: CUiAudioSet_VESK_Desktop {}
    property CUiTransSet_VESK_Desktop uiprocTrans: CUiTransSet_VESK_Desktop {}
    property CUiInputSet_VESK_Desktop uiprocInput: CUiInputSet_VESK_Desktop {}
    property CUiOutputSet_VESK_Desktop uiprocOutput: CUiOutputSet_VESK_Desktop {}
    property CUiprocCommunication uiprocCommu: CUiprocCommunication {}
    property UiprocPublic uiprocPublic: UiprocPublic {}
    property UiprocLogoSet_VESK_Desktop uiprocLogo: UiprocLogoSet_VESK_Desktop {}
    property UiprocVideoSet uiprocVideo: UiprocVideoSet {}
    property UiprocScene uiprocScene: UiprocScene {}
    property UiprocAnswerWeb uiprocAnswerWeb: UiprocAnswerWeb {}
    property UiprocDealKeyBoard uiprocDealKeyBoard: UiprocDealKeyBoard {}
    property UiprocDealStream uiprocDealStream: UiprocDealStream {}
    property UiprocAudioPlay uiprocAudioPlay: UiprocAudioPlay {}
    property UiprocDealRecord uiprocDealRecord: UiprocDealRecord {}
    property UiprocLedSet uiprocLedSet: UiprocLedSet {}
    property UiprocDealDevContol uiprocDealDevContol: UiprocDealDevContol {}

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
