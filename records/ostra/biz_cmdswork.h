// Queue worker of the device path. The command builders append to its
// class-wide queue; the owner runs its loops on threads of its own, carries
// each signalSendMessage record over the link and reports replies.
#pragma once
#include <QObject>

#include "cmd_queue_worker.h"
#include "model_protocoldata.h"

class biz_CMDSWork : public QObject, public CmdQueueWorker<biz_CMDSWork> {
  Q_OBJECT

 public:
  static bool m_isAlphaCmd;  // for the owner

  biz_CMDSWork();
  ~biz_CMDSWork() override;

 signals:
  void signalSendMessage(model_Protocoldata record);
  void signalSendReceiveMessage(model_Protocoldata record);
  void signalSendReceiveMessageBtn(model_Protocoldata record);
  void signalSendReceiveMessageVolume(model_Protocoldata record);
  void signalSendReceiveMessageWeb(model_Protocoldata record);
  void signalQueueSize(int size);
  void signalReceQueueSize(int size);
  void signalInitCore();
  void signalSendTimeOut();

 private:
  friend class CmdQueueWorker<biz_CMDSWork>;
  void emitReply(const model_Protocoldata& reply) { emit signalSendReceiveMessage(reply); }
};

extern template class CmdQueueWorker<biz_CMDSWork>;
