import QtQuick 2.15

// Voice change of the current analog input.
AudioEffectPage {
    objectName: "AudioVoiceChange"
    effectType: 4
    title: qsTr("VoiceChange")
    params: [
        {"key": "voicePitch", "text": qsTr("Pitch"), "min": 50, "max": 300, "initial": 100, "def": 200,
         "display": "value%"},
        {"key": "voiceFormant", "text": qsTr("Format"), "min": 66, "max": 200, "initial": 100, "def": 130,
         "display": "value%"}
    ]
    // Beside the two sliders.
    switches: [{"key": "voiceEnable", "text": "", "def": false, "vertical": true}]
    switchesAt: Qt.point(600, 400)
}
