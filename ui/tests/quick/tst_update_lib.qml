import QtQuick 2.15
import QtTest 1.15
import "qrc:/Public/UpdateLib.js" as UpdateLib

// The update pages' pure rules: listed and shown names, accepted names,
// versions and progress.
TestCase {
    name: "UpdateLib"

    function test_names_data() {
        return [
            {"tag": "version and date", "disk": "A_B_C_V3.1.0_20240101_MX.img", "dev": 0,
             "listed": "MX.imgA_B_C_V3.1.0_20240101", "shown": "V3.1.0_20240101"},
            {"tag": "no _M", "disk": "A_B_C_V3.1.0_20240101.img", "dev": 0,
             "listed": "A_B_C_V3.1.0_20240101.img", "shown": "V3.1.0_20240101"},
            {"tag": "Tisk", "disk": "A_B_C_D_V2.0.1_20250101_MX.img", "dev": 1,
             "listed": "MX.imgA_B_C_D_V2.0.1_20250101", "shown": "V2.0.1_20250101"},
            {"tag": "Tisk BREL", "disk": "KOVA-BREL_B_C_V2.0.1_20250101_MX.img", "dev": 1,
             "listed": "MX.imgKOVA-BREL_B_C_V2.0.1_20250101", "shown": "V2.0.1_20250101"},
            {"tag": "no date part", "disk": "A_B_C_V3.img", "dev": 0, "listed": "A_B_C_V3.img", "shown": "V3.img"},
            {"tag": "few parts", "disk": "update_M1.img", "dev": 0, "listed": "M1.imgupdate",
             "shown": "update_M1.img"},
            {"tag": "Tisk few parts", "disk": "A_B_C_V3_X.img", "dev": 1, "listed": "A_B_C_V3_X.img",
             "shown": "X.img"},
            {"tag": "empty part", "disk": "A_B_C__D.img", "dev": 0, "listed": "A_B_C__D.img", "shown": "A_B_C__D.img"}
        ]
    }

    function test_names(data) {
        compare(UpdateLib.listedName(data.disk), data.listed)
        compare(UpdateLib.displayName(data.disk, data.dev), data.shown)
    }

    function test_last_package_first() {
        var lists = UpdateLib.packageLists(["A_B_C_V1_1.img", "A_B_C_V2_2.img"], 0)
        compare(lists.shown, ["V2_2", "V1_1"])
        compare(lists.names, ["A_B_C_V2_2.img", "A_B_C_V1_1.img"])
    }

    function test_safe_name_data() {
        return [
            {"tag": "plain", "name": "KOVA-QUARN_PACKAGE_1.img", "safe": true},
            {"tag": "parenthesis", "name": "pkg(1).img", "safe": false},
            {"tag": "brace", "name": "pkg{1}.img", "safe": false},
            {"tag": "bracket", "name": "pkg[1].img", "safe": false},
            {"tag": "slash", "name": "../pkg.img", "safe": false},
            {"tag": "line feed", "name": "pkg\n.img", "safe": false},
            {"tag": "delete", "name": "pkg\u007f.img", "safe": false},
            {"tag": "empty", "name": "", "safe": false}
        ]
    }

    function test_safe_name(data) {
        compare(UpdateLib.safeName(data.name), data.safe)
    }

    function test_online_names_data() {
        return [
            {"tag": "normal", "sdi": false, "noSdi": false, "tisk": false, "name": "KOVA-QUARN_PACKAGE_1.img", "ok": true},
            {"tag": "lower case", "sdi": false, "noSdi": false, "tisk": false, "name": "kova-quarn_package_1.img", "ok": false},
            {"tag": "release", "sdi": false, "noSdi": false, "tisk": false, "name": "KOVAVESK_PACKAGE_RELEASE_.img", "ok": true},
            {"tag": "not .img", "sdi": false, "noSdi": false, "tisk": false, "name": "KOVA-QUARN_PACKAGE_1.img.zip", "ok": false},
            {"tag": "text before", "sdi": false, "noSdi": false, "tisk": false, "name": "xKOVA-QUARN_PACKAGE_1.img", "ok": false},
            {"tag": "Tisk", "sdi": false, "noSdi": false, "tisk": true, "name": "KOVA-BREL_PACKAGE_7.img", "ok": true},
            {"tag": "Tisk, normal name", "sdi": false, "noSdi": false, "tisk": true, "name": "KOVA-QUARN_PACKAGE_1.img", "ok": false},
            {"tag": "SDI", "sdi": true, "noSdi": false, "tisk": false, "name": "KOVA-QUARN-SDI_V1.img", "ok": true},
            {"tag": "NO_SDI", "sdi": false, "noSdi": true, "tisk": false, "name": "KOVA-QUARN25_V1.img", "ok": true},
            {"tag": "NO_SDI Tisk", "sdi": false, "noSdi": true, "tisk": true, "name": "KOVA-QUARN25_V1.img", "ok": false}
        ]
    }

    function test_online_names(data) {
        compare(UpdateLib.nameAccepted(data.name, UpdateLib.onlinePatterns(data.sdi, data.noSdi, data.tisk)), data.ok)
    }

    function test_versions() {
        compare(UpdateLib.offeredVersion("KOVA-QUARN_PACKAGE_X_V1.4.0_2025.img", "V0"), "V1.4.0")
        compare(UpdateLib.offeredVersion("short_text", "V0"), "V0")
        verify(!UpdateLib.isOtherVersion("A_B_C_V1.2.0_D", "1.2.0"))
        verify(UpdateLib.isOtherVersion("A_B_C_V1.3.0_D", "1.2.0"))
        verify(UpdateLib.isOtherVersion("A_B_C", "1.2.0"))
    }

    function test_progress_data() {
        return [
            {"tag": "1/3", "current": 1, "total": 3, "over": false, "text": "33.33"},
            {"tag": "size unknown", "current": 500, "total": 0, "over": false, "text": "0.00"},
            {"tag": "over", "current": 0, "total": 0, "over": true, "text": "100.00"},
            {"tag": "half", "current": 512, "total": 1024, "over": false, "text": "50.00"}
        ]
    }

    function test_progress(data) {
        compare(UpdateLib.progressText(data.current, data.total, data.over), data.text)
    }
}
