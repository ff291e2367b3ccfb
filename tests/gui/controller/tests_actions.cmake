# Tests of the controller area "actions".
