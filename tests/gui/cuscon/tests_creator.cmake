# Tests of the custom-controller area "creator".
