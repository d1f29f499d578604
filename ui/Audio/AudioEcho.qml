import QtQuick 2.15

// Echo of the current analog input; the delay never passes the max delay.
AudioEffectPage {
    objectName: "AudioEcho"
    effectType: 3
    title: qsTr("Echo")
    params: [
        {"key": "echoCutOffFreq", "text": qsTr("Cutoff frequency"), "unit": "Hz", "min": 0, "max": 20000,
         "initial": 300, "def": 7500, "display": "plain"},
        {"key": "echoDelay", "text": qsTr("Delay"), "unit": "ms", "min": 0, "max": 3000, "initial": 30, "def": 400,
         "display": "plain"},
        {"key": "echoDry", "text": qsTr("Dry"), "min": 0, "max": 100, "initial": 50, "def": 100, "display": "range%"},
        {"key": "echoAttenuation", "text": qsTr("Attenuation"), "unit": "dB", "min": -900, "max": 0, "initial": -10,
         "def": -200, "display": "tenths"},
        {"key": "echoMaxDelay", "text": qsTr("Max delay"), "unit": "ms", "min": 0, "max": 3000, "initial": 300,
         "def": 1000, "display": "plain"},
        {"key": "echoWet", "text": qsTr("Wet"), "min": 0, "max": 100, "initial": 50, "def": 100, "display": "range%"}
    ]
    switches: [{"key": "echoEnable", "text": qsTr("Echo"), "def": false}]
    defaultFields: ({"echoHQEnable": 0})
}
