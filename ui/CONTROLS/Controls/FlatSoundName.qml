import QtQml 2.15

// The name a song or sound effect is shown by: its file name, the built-in
// effects by their translation. An object of its own, so that a page can name
// its sounds without holding a media browser.
QtObject {
    readonly property var effectNames: ["Cheer.mp3", "Caw.mp3", "Dindin.mp3", "Airhorn.mp3", "Kiss.mp3", "Pubg.mp3",
        "Trombone.mp3", "Laughter.mp3"]

    // The texts keep the browser's translation context, where they were first shown.
    function f_shown(fileName) {
        var name = kvuiproc.uiprocPublic.getFileName(fileName).fileName
        if (name === "Tromvone.mp3")
            name = "Trombone.mp3"
        switch (effectNames.indexOf(name)) {
        case 0: return qsTranslate("FlatMaterial", "Cheer.mp3")
        case 1: return qsTranslate("FlatMaterial", "Caw.mp3")
        case 2: return qsTranslate("FlatMaterial", "Dindin.mp3")
        case 3: return qsTranslate("FlatMaterial", "Airhorn.mp3")
        case 4: return qsTranslate("FlatMaterial", "Kiss.mp3")
        case 5: return qsTranslate("FlatMaterial", "Pubg.mp3")
        case 6: return qsTranslate("FlatMaterial", "Trombone.mp3")
        case 7: return qsTranslate("FlatMaterial", "Laughter.mp3")
        }
        return name
    }
}
