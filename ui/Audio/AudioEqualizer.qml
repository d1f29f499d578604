import QtQuick 2.15

// Three-band equalizer of the current analog input: centre frequencies above,
// gains below. A band's sliders work while the equalizer and the band are on.
AudioEffectPage {
    objectName: "AudioEqualizer"
    effectType: 1
    title: qsTr("Equalizer")
    // Its record carries the filters' types, which only the board knows.
    waitsForFirstAnswer: true
    params: [
        {"key": "filter.2.filterFc", "text": qsTr("High Bell"), "unit": "Hz", "min": 2000, "max": 12000,
         "initial": 5000, "def": 3000, "display": "plain", "band": "filter.2.filterEnable"},
        {"key": "filter.1.filterFc", "text": qsTr("Mid Bell"), "unit": "Hz", "min": 500, "max": 2000,
         "initial": 1000, "def": 800, "display": "plain", "band": "filter.1.filterEnable"},
        {"key": "filter.0.filterFc", "text": qsTr("Low Bell"), "unit": "Hz", "min": 20, "max": 500, "initial": 50,
         "def": 100, "display": "plain", "band": "filter.0.filterEnable"},
        {"key": "filter.2.filterGain", "text": qsTr("High Gain"), "unit": "dB", "min": -12, "max": 12, "initial": -2,
         "def": 2, "display": "plain", "band": "filter.2.filterEnable"},
        {"key": "filter.1.filterGain", "text": qsTr("Mid Gain"), "unit": "dB", "min": -12, "max": 12, "initial": 2,
         "def": 1, "display": "plain", "band": "filter.1.filterEnable"},
        {"key": "filter.0.filterGain", "text": qsTr("Low Gain"), "unit": "dB", "min": -12, "max": 12, "initial": 10,
         "def": 3, "display": "plain", "band": "filter.0.filterEnable"}
    ]
    switches: [
        {"key": "eqEnable", "text": qsTr("Equalizer"), "def": true},
        {"key": "filter.2.filterEnable", "text": qsTr("High"), "def": true},
        {"key": "filter.1.filterEnable", "text": qsTr("Mid"), "def": true},
        {"key": "filter.0.filterEnable", "text": qsTr("Low"), "def": true}
    ]
}
