#!/bin/sh
# Usage: demo-hosts.sh CENTRAL_SETTINGS_FILE PORT
# Points the demo school's central settings at the service simulator on 127.0.0.1:PORT,
# which answers both HTTPS and plain HTTP on that port.
set -e
CENTRAL=$1
PORT=$2
# Every host the program reaches, and every page it opens (news, reports, help, the
# knowledge base, the support and remote-support pages, the user guide, the connection
# test's pages), is the simulator, over https where the program asks https; the Progresso
# REST service too, whatever the school's MIS.
HOSTS="BaseUrl ServiceHost WebHost AudioHost DigestHost TavrelXmlHost HelpHost ReportHost SupportHost TavrelHost SolvaneHost RemoteSupportHost ScreenSharingHost"
URLS="UserGuideURL V2ProgressoURL TestPage1URL TestPage2URL"
for key in $HOSTS $URLS; do
  sed -i -e "/^$key=/d" "$CENTRAL"
done
for key in $HOSTS; do printf '%s=127.0.0.1:%s\r\n' "$key" "$PORT" >> "$CENTRAL"; done
printf 'UserGuideURL=https://127.0.0.1:%s/downloads/ParvistoP-User-Guide.pdf\r\nV2ProgressoURL=https://127.0.0.1:%s/progresso/v2\r\nTestPage1URL=https://127.0.0.1:%s/\r\nTestPage2URL=https://127.0.0.1:%s/\r\n' \
  "$PORT" "$PORT" "$PORT" "$PORT" >> "$CENTRAL"
