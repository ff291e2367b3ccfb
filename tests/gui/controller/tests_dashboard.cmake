# Tests of the controller area "dashboard".
