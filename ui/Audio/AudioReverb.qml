import QtQuick 2.15

// Reverb of the current analog input; it is always sent as stereo.
AudioEffectPage {
    objectName: "AudioReverb"
    effectType: 2
    title: qsTr("Reverb")
    params: [
        {"key": "reverbDry", "text": qsTr("Dry"), "min": 0, "max": 200, "initial": 50, "def": 50, "display": "value%"},
        {"key": "reverbWidth", "text": qsTr("Width"), "min": 0, "max": 100, "initial": 30, "def": 100,
         "display": "range%"},
        {"key": "reverbDamping", "text": qsTr("Damping"), "min": 0, "max": 100, "initial": 20, "def": 50,
         "display": "range%"},
        {"key": "reverbWet", "text": qsTr("Wet"), "min": 0, "max": 300, "initial": 10, "def": 100, "display": "value%"},
        {"key": "reverbRoom", "text": qsTr("Room"), "min": 0, "max": 100, "initial": 30, "def": 60, "display": "range%"}
    ]
    switches: [{"key": "reverbEnable", "text": qsTr("Reverb"), "def": false}]
    fixedFields: ({"reverbMono": 0})
}
