// Model of the update tool screens.
#pragma once
#include <QByteArray>
#include <QString>

class model_update_tool_vesk {
 public:
  model_update_tool_vesk();

  QString text1;
  QString text2;
  QString text3;
  QString text4;
  QString text5;
  QByteArray data;
};
