/*
 * Instantiates the device path's queue worker and shuts it down on destruction.
 */
#include "biz_cmdswork.h"

#include "cmd_queue_worker_impl.h"

template class CmdQueueWorker<biz_CMDSWork>;

bool biz_CMDSWork::m_isAlphaCmd = false;

biz_CMDSWork::biz_CMDSWork() = default;

biz_CMDSWork::~biz_CMDSWork() { shutDown(); }
