# Tests of the custom-controller area "connector".
