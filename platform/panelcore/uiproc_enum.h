// The enumeration holder the screens use by name (UiprocEnum.E_KEY_F1, ...).
// Key codes are the device's own: the front panel reports them in its key
// events and the key LED table of the device is indexed by them (keys 0-36
// carry LEDs). The screens rely on some values and relations (noted below);
// every other value is free but distinct, so that no two keys, layers or
// sources can be mistaken for each other.
#pragma once
#include <QObject>

// Runs of keys stay on one line each.
// clang-format off
class UiprocEnum : public QObject {
  Q_OBJECT
 public:
  // Layer indexes; the layer key of index i is 6 - i.
  enum Layer { E_LAYER_TEXT = 0, E_LAYER_STILL = 1, E_LAYER_LOGO = 2, E_LAYER_LAYERB = 3, E_LAYER_LAYERA = 4, E_LAYER_BG = 5 };
  Q_ENUM(Layer)

  // Panel key codes. Fixed by the screens: layer keys 1-6, F1-F8 from 19,
  // PGM 1-5 from 95 and PST 1-5 from 105; the VIEW, CUSTOM and AFV runs are
  // consecutive. Fixed by the device: the audio keys 7-18 (mute 1-4 and 5-6
  // toggle the mix and bus switches of bus 1 and 0, monitor 1-4 and 5-6 those
  // of bus 0 and the HDMI embedding), the HDMI group 33-36 and the keys with
  // LEDs below 37 (MENU, ONAIR, RECORD and the T-bar end lamps); the
  // composite key the device reports as 160 opens the factory test. The two
  // knobs report as their keys: the state is the direction (1 left, 0
  // right), the step the number of detents.
  enum Key {
    E_KEY_LAYER_1 = 1, E_KEY_LAYER_2, E_KEY_LAYER_3, E_KEY_LAYER_4, E_KEY_LAYER_5, E_KEY_LAYER_6,
    E_KEY_AUDIO_MUTE_1 = 7, E_KEY_AUDIO_MUTE_2, E_KEY_AUDIO_MUTE_3, E_KEY_AUDIO_MUTE_4,
    E_KEY_AUDIO_MUTE_5 = 11, E_KEY_AUDIO_MUTE_6,
    E_KEY_AUDIO_MONITOR_1 = 13, E_KEY_AUDIO_MONITOR_2, E_KEY_AUDIO_MONITOR_3, E_KEY_AUDIO_MONITOR_4,
    E_KEY_AUDIO_MONITOR_5 = 17, E_KEY_AUDIO_MONITOR_6,
    E_KEY_F1 = 19, E_KEY_F2, E_KEY_F3, E_KEY_F4, E_KEY_F5, E_KEY_F6, E_KEY_F7, E_KEY_F8,
    E_KEY_MENU = 27, E_KEY_ONAIR, E_KEY_RECORD, E_KEY_TBAR_TOP, E_KEY_TBAR_BOTTOM,
    E_KEY_HDMI_1 = 33, E_KEY_HDMI_2, E_KEY_HDMI_3, E_KEY_HDMI_4,
    E_KEY_VIEW_1 = 37, E_KEY_VIEW_2, E_KEY_VIEW_3, E_KEY_VIEW_4, E_KEY_VIEW_5, E_KEY_VIEW_6, E_KEY_VIEW_7,
    E_KEY_VIEW_8, E_KEY_VIEW_9, E_KEY_VIEW_SET,
    E_KEY_CUSTOM_1 = 47, E_KEY_CUSTOM_2, E_KEY_CUSTOM_3, E_KEY_CUSTOM_4, E_KEY_CUSTOM_5, E_KEY_CUSTOM_6,
    E_KEY_CUSTOM_7, E_KEY_CUSTOM_8, E_KEY_CUSTOM_9, E_KEY_CUSTOM_10,
    E_KEY_AFV_1 = 57, E_KEY_AFV_2, E_KEY_AFV_3, E_KEY_AFV_4,
    E_KEY_PIP_1 = 61, E_KEY_PIP_2, E_KEY_PIP_3, E_KEY_PIP_4, E_KEY_PIP_5, E_KEY_PIP_6, E_KEY_PIP_7,
    E_KEY_CHROMA = 68, E_KEY_A, E_KEY_B,
    E_KEY_CUT = 71, E_KEY_TAKE,
    E_KEY_DURATION_1 = 73, E_KEY_DURATION_2, E_KEY_DURATION_3, E_KEY_DURATION_4,
    E_KEY_EFFECT_1 = 77, E_KEY_EFFECT_2, E_KEY_EFFECT_3, E_KEY_EFFECT_4,
    E_KEY_PGM_BG = 81, E_KEY_PGM_STILL, E_KEY_PGM_LOGO, E_KEY_PGM_FTB,
    E_KEY_PST_BG = 85, E_KEY_PST_STILL, E_KEY_PST_LOGO, E_KEY_PST_FTB,
    E_KEY_ZOOM_IN = 89, E_KEY_ZOOM_OUT, E_KEY_UP, E_KEY_DOWN, E_KEY_ENTER, E_KEY_ENTER_FOCUS,
    E_KEY_PGM_1 = 95, E_KEY_PGM_2, E_KEY_PGM_3, E_KEY_PGM_4, E_KEY_PGM_5,
    E_KEY_ENTER_TISK = 100, E_KEY_MenuKnob, E_KEY_FocusKnob,
    E_KEY_PST_1 = 105, E_KEY_PST_2, E_KEY_PST_3, E_KEY_PST_4, E_KEY_PST_5,
    E_KEY_HDMIBAR_1 = 110, E_KEY_HDMIBAR_2, E_KEY_HDMIBAR_3, E_KEY_HDMIBAR_4,
    E_KEY_AUDIOBAR_1 = 114, E_KEY_AUDIOBAR_2, E_KEY_AUDIOBAR_3, E_KEY_AUDIOBAR_4, E_KEY_AUDIOBAR_5, E_KEY_AUDIOBAR_6,
    E_KEY_FACTORY_TEST = 160,
  };
  Q_ENUM(Key)

  // Shortcut group mode in which the CUSTOM keys type digits.
  enum ShortCutMode { E_KEY_SC_NUMBER = 200 };
  Q_ENUM(ShortCutMode)

  // Shortcut functions of the CUSTOM keys. The screens act by range, so
  // each range is contiguous: backup signal, chroma key, input picture (four
  // inputs by brightness and contrast up and down), fan, standby, PTZ camera,
  // LED wall, connected device (four devices of sixteen scenes).
  enum KeyFunc {
    E_KEY_FUNC_NONE = 0,
    E_KEY_FUNC_BS_BG = 1, E_KEY_FUNC_BS_COLORBAR, E_KEY_FUNC_BS_CLOSE,
    E_KEY_FUNC_DSK_BG = 10, E_KEY_FUNC_DSK_HDMI,
    E_KEY_FUNC_IN1_BRIGHT_UP = 20, E_KEY_FUNC_IN1_BRIGHT_DOWN, E_KEY_FUNC_IN1_CONTRAST_UP, E_KEY_FUNC_IN1_CONTRAST_DOWN,
    E_KEY_FUNC_IN2_BRIGHT_UP, E_KEY_FUNC_IN2_BRIGHT_DOWN, E_KEY_FUNC_IN2_CONTRAST_UP, E_KEY_FUNC_IN2_CONTRAST_DOWN,
    E_KEY_FUNC_IN3_BRIGHT_UP, E_KEY_FUNC_IN3_BRIGHT_DOWN, E_KEY_FUNC_IN3_CONTRAST_UP, E_KEY_FUNC_IN3_CONTRAST_DOWN,
    E_KEY_FUNC_IN4_BRIGHT_UP, E_KEY_FUNC_IN4_BRIGHT_DOWN, E_KEY_FUNC_IN4_CONTRAST_UP, E_KEY_FUNC_IN4_CONTRAST_DOWN,
    E_KEY_FUNC_FAN_UP = 40, E_KEY_FUNC_FAN, E_KEY_FUNC_FAN_DOWN,
    E_KEY_FUNC_DEV_STANDBY = 45,
    E_KEY_FUNC_PTZ_HDMI1 = 50, E_KEY_FUNC_PTZ_HDMI2, E_KEY_FUNC_PTZ_HDMI3, E_KEY_FUNC_PTZ_HDMI4, E_KEY_FUNC_PTZ_UVC,
    E_KEY_FUNC_LED = 60, E_KEY_FUNC_LED_PARAM,
    E_KEY_FUNC_DEV = 70, E_KEY_FUNC_DEV_C1_S1, E_KEY_FUNC_DEV_C4_S16 = E_KEY_FUNC_DEV_C1_S1 + 63,
  };
  Q_ENUM(KeyFunc)

  // Key-LED light types (the state byte of the device's key LED table).
  enum LedLight { E_LED_LIGHT_OFF = 0, E_LED_LIGHT_ON, E_LED_LIGHT_FLASH1, E_LED_LIGHT_FLASH2, E_LED_LIGHT_RED };
  Q_ENUM(LedLight)

  // Media kinds and the two video folders.
  enum Material {
    E_METERIAL_BG = 0, E_METERIAL_LOGO, E_METERIAL_STILL, E_METERIAL_AUDIO, E_METERIAL_AUDIOEffECT,
    E_METERIAL_VIDEO, E_METERIAL_NDI, E_METERIAL_REPLAY, E_METERIAL_ORI_H, E_METERIAL_ORI_V,
  };
  Q_ENUM(Material)

  // Multiview areas and the record/stream switch states.
  enum Pvw {
    E_PVW_ALLPREVIEW = 0, E_PVW_ALLPREVIEW_LAYA, E_PVW_ALLPREVIEW_LAYB, E_PVW_PREVIEW, E_PVW_PREVIEW_LAYA,
    E_PVW_PREVIEW_LAYB, E_PVW_PGM, E_PVW_HDMI1, E_PVW_HDMI2, E_PVW_HDMI3, E_PVW_HDMI4, E_PVW_MEDIA, E_PVW_AUDIO,
    E_PVW_ONAIR, E_PVW_REC, E_PVW_SWITCH_STOP, E_PVW_SWITCH_STREAM,
  };
  Q_ENUM(Pvw)

  // Signal sources. Fixed: HDMI 1-4 = 0-3, media 4, still 5, background 6, logo 7.
  enum Signal {
    E_SIGNAL_HDMI1 = 0, E_SIGNAL_HDMI2, E_SIGNAL_HDMI3, E_SIGNAL_HDMI4, E_SIGNAL_MEDIA = 4, E_SIGNAL_STILL = 5,
    E_SIGNAL_BACKGROUND = 6, E_SIGNAL_LOGO = 7, E_SIGNAL_VIDEO1, E_SIGNAL_NDI, E_SIGNAL_AUDIO, E_SIGNAL_REPLAY,
  };
  Q_ENUM(Signal)

  // Build variants.
  enum VersionType { E_VT_COMMON = 0, E_VT_CUSTOM_SDI, E_VT_CUSTOM_NO_SDI, E_VT_CUSTOM_PTZ, E_VT_CUSTOM_LED, E_VT_CUSTOM_VQX };
  Q_ENUM(VersionType)

  // Play-list repeat modes, consecutive in this order.
  enum Loop { E_LOOP_ALL = 0, E_LOOP_ONE, E_LOOP_NO };
  Q_ENUM(Loop)
};
// clang-format on
