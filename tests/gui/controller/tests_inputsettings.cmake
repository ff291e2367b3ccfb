# Tests of the controller area "inputsettings".
