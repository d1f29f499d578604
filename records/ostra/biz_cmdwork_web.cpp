/*
 * Instantiates the queue worker for biz_CMDWork_web and shuts it down on destruction.
 */
#include "biz_cmdwork_web.h"

#include "cmd_queue_worker_impl.h"

template class CmdQueueWorker<biz_CMDWork_web>;

biz_CMDWork_web::biz_CMDWork_web() = default;

biz_CMDWork_web::~biz_CMDWork_web() { shutDown(); }
