#!/bin/sh
# Stand-in for the product installer: records its arguments so a test can see that it ran.
echo "installed $*" >> "${ORV_STANDIN_INSTALLER_RECORD:-/dev/null}"
exit "${ORV_STANDIN_INSTALLER_EXIT:-0}"
