// Queue worker of the local web service path: the same design as
// biz_CMDSWork with a class-wide state of its own.
#pragma once
#include <QObject>

#include "cmd_queue_worker.h"
#include "model_protocoldata.h"

class biz_CMDWork_web : public QObject, public CmdQueueWorker<biz_CMDWork_web> {
  Q_OBJECT

 public:
  biz_CMDWork_web();
  ~biz_CMDWork_web() override;

 signals:
  void signalSendMessage(model_Protocoldata record);
  void signalSendReceiveMessage(model_Protocoldata record);
  void signalSendReceiveMessageWeb(model_Protocoldata record);
  void signalQueueSize(int size);
  void signalReceQueueSize(int size);
  void signalInitCore();
  void signalSendTimeOut();

 private:
  friend class CmdQueueWorker<biz_CMDWork_web>;
  void emitReply(const model_Protocoldata& reply) { emit signalSendReceiveMessageWeb(reply); }
};

extern template class CmdQueueWorker<biz_CMDWork_web>;
